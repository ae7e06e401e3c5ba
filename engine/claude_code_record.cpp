/*
 * Reads and writes the JSON record that Claude Code's settings keep of the environment entries,
 * and tells whether a setting still holds the value that was written. ReadRecord accepts two
 * forms, an older {"env": …} holding only original values and a versioned {"names": …, "stored":
 * …} holding fingerprints. WriteRecord always writes the versioned form. StillOurs checks a
 * member's SHA-256 fingerprint against the record's written and pending values.
 */
#include "engine/claude_code_record.h"

#include <algorithm>

namespace {

// No Apply writes a record of more than a few kilobytes.
constexpr long long MaxRecordBytes = 1048576;
bool IsStoredKeyName(const Utf8String& name) {
    return std::find(std::begin(StoredKeyNames), std::end(StoredKeyNames), name) != std::end(StoredKeyNames);
}

// A record of the first form: {"env": {NAME: original}}.
bool ReadFirstForm(const JsonValue& document, ClaudeCodeRecord& record) {
    const auto env = document.find("env");
    if (env == document.end() || !env->is_object()) return false;
    record.firstForm = true;
    for (const auto& [name, value] : env->items()) {
        // Names outside RecordedNames are dropped without failing; entries of this form carry no
        // fingerprints and have known set false, so StillOurs counts them as ours.
        if (IsRecordedName(name)) record.entries[name] = RecordEntry{value, std::nullopt, std::nullopt, false};
    }
    return true;
}

bool ReadEntry(const JsonValue& item, RecordEntry& entry) {
    if (!item.is_object()) return false;
    const auto written = item.find("written");
    // A null "written" leaves the entry without a written fingerprint, which means nothing was
    // written for that name.
    if (written == item.end() || !(written->is_null() || written->is_string())) return false;
    if (written->is_string()) entry.written = written->get<Utf8String>();
    if (const auto pending = item.find("pending"); pending != item.end()) {
        if (!pending->is_string()) return false;
        entry.pending = pending->get<Utf8String>();
    }
    if (const auto original = item.find("original"); original != item.end()) entry.original = *original;
    return true;
}

bool ReadSecondForm(const JsonValue& document, ClaudeCodeRecord& record) {
    // Called only once ReadRecord has found "names" in the document.
    const JsonValue& names = document["names"];
    if (!names.is_object()) return false;
    for (const auto& [name, item] : names.items()) {
        // Any name is accepted here, but a single malformed entry makes the whole record
        // unreadable.
        if (!ReadEntry(item, record.entries[name])) return false;
    }
    const auto stored = document.find("stored");
    if (stored == document.end()) return true;
    if (!stored->is_object()) return false;
    for (const auto& [name, value] : stored->items()) {
        if (!IsStoredKeyName(name) || !value.is_string()) return false;
        record.stored.push_back({name, value.get<Utf8String>()});
    }
    return true;
}

}  // namespace

bool IsRecordedName(std::string_view name) {
    const Utf8String folded = AsciiLowerCase(Utf8String(name));
    return std::any_of(std::begin(RecordedNames), std::end(RecordedNames),
                       [&folded](std::string_view recorded) { return AsciiLowerCase(Utf8String(recorded)) == folded; });
}

ClaudeCodeRecord ReadRecord(const WString& path) {
    ClaudeCodeRecord record;
    const DocumentRead read = ReadDocument(path, MaxRecordBytes);
    // Any outcome other than Missing or Read leaves the record Unreadable.
    if (read.outcome == ReadOutcome::Missing) return record;
    record.state = RecordState::Unreadable;
    const std::optional<JsonValue> document = read.outcome == ReadOutcome::Read ? ParseJsonObject(read.text) : std::nullopt;
    if (!document) return record;
    const bool readable = document->contains("names") ? ReadSecondForm(*document, record) : ReadFirstForm(*document, record);
    // Entries filled before the failure are thrown away, and a fresh empty record is returned.
    if (!readable) return ClaudeCodeRecord{RecordState::Unreadable, false, {}, {}};
    record.state = RecordState::Readable;
    return record;
}

bool WriteRecord(const WString& path, const NewEntries& entries, bool pending, const std::vector<JsonMemberText>& stored) {
    JsonValue names = JsonValue::object();
    // The loop runs over RecordedNames, so the output follows their order and skips entries under
    // any other name.
    for (const std::string_view name : RecordedNames) {
        const auto entry = entries.find(Utf8String(name));
        if (entry == entries.end()) continue;
        JsonValue item = JsonValue::object();
        if (entry->second.original) item["original"] = *entry->second.original;
        // When pending, "written" keeps the earlier value and the new one goes under "pending", so
        // StillOurs matches either value if the settings write never happened.
        const std::optional<Utf8String>& written = pending ? entry->second.before : entry->second.written;
        item["written"] = written ? JsonValue(*written) : JsonValue(nullptr);
        if (pending && entry->second.written) item["pending"] = *entry->second.written;
        names[Utf8String(name)] = std::move(item);
    }
    JsonValue document = {{"version", 2}, {"names", std::move(names)}};
    if (!stored.empty()) {
        JsonValue kept = JsonValue::object();
        for (const JsonMemberText& member : stored) kept[member.name] = member.value;
        document["stored"] = std::move(kept);
    }
    return WriteUtf8File(path, JsonDocumentText(document));
}

Utf8String Fingerprint(std::string_view value) { return Sha256Hex(value); }

// For example, if "x" was written and the setting still holds "x", the fingerprints match and the
// result is true; after an edit to "y" it is false, and a missing member counts as ours only when
// nothing was written.
bool StillOurs(const RecordEntry& entry, const JsonValue* member) {
    if (!entry.known) return true;
    if (!member) return !entry.written;
    if (!member->is_string()) return false;
    const Utf8String fingerprint = Fingerprint(member->get<Utf8String>());
    return fingerprint == entry.written || fingerprint == entry.pending;
}
