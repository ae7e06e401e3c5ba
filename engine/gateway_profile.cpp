/*
 * Builds the JSON documents that Apply writes into a Claude Desktop configuration root: the
 * gateway profile, the library index, the state file and the selection record. It also edits the
 * user's existing index and developer settings in place. New documents are put together by string
 * concatenation in a fixed layout. Existing ones are parsed, changed and handed to EditedJsonText,
 * and each result comes back as a DocumentEdit that PutDesktopDocument writes, first keeping an
 * unreadable original as a backup. The devtools record stores a SHA-256 of what was written, so
 * that RestoreDevTools can later tell whether anyone changed the file since.
 */
#include "engine/gateway_profile.h"

#include "host/claude_desktop.h"
#include "host/json_text.h"
#include "host/responsive_wait.h"

#include <windows.h>

namespace {

// The value goes in verbatim, so it must already be JSON: a Quoted string, true, or an opening
// "[". For example, Member("a", Quoted("b")) gives "a": "b".
Utf8String Member(std::string_view name, std::string_view value) {
    return '"' + Utf8String(name) + "\": " + Utf8String(value);
}

// Escapes nothing: callers pass constants or text that JsonEscape has already escaped.
Utf8String Quoted(std::string_view text) { return '"' + Utf8String(text) + '"'; }

}  // namespace

// Works byte by byte, so UTF-8 sequences (bytes 0x80 and up) pass through untouched. Only the
// quote, the backslash and control bytes below 0x20 are escaped.
Utf8String JsonEscape(std::string_view bytes) {
    Utf8String out;
    out.reserve(bytes.size() + 8);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
            case 0x09: out += "\\t"; break;
            case 0x0A: out += "\\n"; break;
            case 0x0D: out += "\\r"; break;
            case 0x22: out += "\\\""; break;
            case 0x5C: out += "\\\\"; break;
            default:
                if (byte < 0x20) {
                    char escaped[8];
                    wsprintfA(escaped, "\\u%04x", byte);
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

// escapedKey is inserted raw, so it must come through JsonEscape first. Only GatewayModelList[0]
// and [1] are written, so a third model in that list would not appear here.
Utf8String BuildGatewayProfileDocument(std::string_view escapedKey) {
    Utf8String doc = "{\n";
    doc += "  " + Member("inferenceProvider", Quoted("gateway")) + ",\n";
    doc += "  " + Member("inferenceGatewayBaseUrl", Quoted(GatewayBaseUrl)) + ",\n";
    doc += "  " + Member("inferenceGatewayApiKey", Quoted(escapedKey)) + ",\n";
    doc += "  " + Member("inferenceGatewayAuthScheme", Quoted("x-api-key")) + ",\n";
    doc += "  " + Member("inferenceCredentialKind", Quoted("static")) + ",\n";
    doc += "  " + Member("modelDiscoveryEnabled", "true") + ",\n";
    doc += "  " + Member("inferenceModels", "[") + "\n";
    doc += "    {" + Member("name", Quoted(GatewayModelList[0])) + "},\n";
    doc += "    {" + Member("name", Quoted(GatewayModelList[1])) + "}\n";
    doc += "  ],\n";
    doc += "  " + Member("chatTabEnabled", "true") + ",\n";
    doc += "  " + Member("coworkTabEnabled", "true") + ",\n";
    doc += "  " + Member("isClaudeCodeForDesktopEnabled", "true") + "\n";
    doc += "}\n";
    return doc;
}

Utf8String BuildMetaDocument() {
    Utf8String doc = "{\n";
    doc += "  " + Member("appliedId", Quoted(GatewayProfileId)) + ",\n";
    doc += "  " + Member("entries", "[") + "\n";
    doc += "    {\n";
    doc += "      " + Member("id", Quoted(GatewayProfileId)) + ",\n";
    doc += "      " + Member("name", Quoted(ProfileDisplayName)) + "\n";
    doc += "    }\n";
    doc += "  ]\n";
    doc += "}\n";
    return doc;
}

// The comma goes before the optional member, so the document has no trailing comma when
// previousAppliedId is empty.
Utf8String BuildStateDocument(std::string_view escapedKey, std::string_view previousAppliedId) {
    Utf8String doc = "{\n";
    doc += "  " + Member("version", Quoted(StateFileVersion)) + ",\n";
    doc += "  " + Member("key", Quoted(escapedKey)) + ",\n";
    doc += "  " + Member("gateway", Quoted(GatewayBaseUrl));
    if (!previousAppliedId.empty()) doc += ",\n  " + Member(PreviousAppliedIdName, Quoted(previousAppliedId));
    doc += "\n}\n";
    return doc;
}

// A plain text search, not a parse: it matches only these two spacings, and a match anywhere in
// the text counts.
bool HasGatewayProvider(std::string_view profile) {
    return profile.find("\"inferenceProvider\": \"gateway\"") != std::string_view::npos ||
           profile.find("\"inferenceProvider\":\"gateway\"") != std::string_view::npos;
}

WString ProfilePath(const WString& root) {
    return root + ConfigLibraryPiece + L"\\" + Utf8ToWide(GatewayProfileId) + L".json";
}

// Reads and searches the whole state file on every call.
WString StateFileKey(const WString& root) { return FindJsonStringValue(ReadUtf8File(StatePath(root)), "key"); }

WString ProfileKey(const WString& root) {
    return FindJsonStringValue(ReadUtf8File(ProfilePath(root)), "inferenceGatewayApiKey");
}

WString MetaPath(const WString& root) { return root + ConfigLibraryPiece + MetaFilePiece; }

WString StatePath(const WString& root) { return root + StateFilePiece; }

WString SelectionRecordPath(const WString& root) { return root + L"\\.tarnwick-selected.json"; }

Utf8String SelectionRecordDocument(std::string_view escapedPreviousId) {
    return "{\n  " + Member(PreviousAppliedIdName, Quoted(escapedPreviousId)) + "\n}\n";
}

WString RecordedSelection(const WString& root) {
    return FindJsonStringValue(ReadUtf8File(SelectionRecordPath(root)), PreviousAppliedIdName);
}

namespace {

// Also true for empty text, because find_first_not_of finds nothing.
bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

DocumentEdit Unchanged() { return {true, false, {}, {}}; }

// readable is false, so PutDesktopDocument saves a backup of the old file before writing.
DocumentEdit Replaced(std::string_view text) { return {false, true, Utf8String(text), {}}; }

// The original text is passed along so the edit can keep the user's own bytes. changed is false
// when nothing differs, and then nothing is written.
DocumentEdit Edited(const JsonValue& document, std::string_view before) {
    DocumentEdit edit;
    edit.text = EditedJsonText(before, document);
    edit.changed = edit.text != before;
    return edit;
}

// Claude Desktop's library index: an object whose entries, when present,
// are a list and whose applied id, when present, is a string.
std::optional<JsonValue> ParseMeta(std::string_view text) {
    // Members of the wrong type make this nullopt, so ApplyToMeta replaces the index (with a
    // backup) rather than editing it.
    std::optional<JsonValue> meta = ParseJsonObject(text);
    if (!meta) return meta;
    const auto entries = meta->find("entries");
    const auto applied = meta->find("appliedId");
    if ((entries != meta->end() && !entries->is_array()) || (applied != meta->end() && !applied->is_string())) {
        return std::nullopt;
    }
    return meta;
}

}  // namespace

DocumentEdit ApplyToMeta(const DocumentRead& read) {
    if (read.outcome == ReadOutcome::Held) return Unchanged();
    if (read.outcome == ReadOutcome::Unreadable) return Replaced(BuildMetaDocument());
    const Utf8String& existing = read.text;
    // A blank index counts as readable, so it is overwritten without a backup.
    if (IsBlank(existing)) return {true, true, BuildMetaDocument(), {}};
    std::optional<JsonValue> meta = ParseMeta(existing);
    if (!meta) return Replaced(BuildMetaDocument());

    const Utf8String ours(GatewayProfileId);
    const Utf8String previous = JsonStringMember(*meta, "appliedId");
    // A copy, filled in and stored back below; a missing list starts empty.
    JsonValue entries = meta->contains("entries") ? (*meta)["entries"] : JsonValue::array();
    bool listed = false;
    // Every entry carrying our id is renamed, not only the first. A new entry is appended only
    // when none carries it.
    for (JsonValue& entry : entries) {
        if (JsonStringMember(entry, "id") != ours) continue;
        entry["name"] = Utf8String(ProfileDisplayName);
        listed = true;
    }
    if (!listed) entries.push_back({{"id", ours}, {"name", Utf8String(ProfileDisplayName)}});
    (*meta)["appliedId"] = ours;
    (*meta)["entries"] = std::move(entries);
    DocumentEdit edit = Edited(*meta, existing);
    // Stays empty when ours was already applied, so a repeated Apply never records our own profile
    // as the one to restore.
    if (previous != ours) edit.previousAppliedId = previous;
    return edit;
}

DocumentEdit RemoveFromMeta(const DocumentRead& read, std::string_view restoredId) {
    const Utf8String ours(GatewayProfileId);
    // Cheap substring check first: an index that is not Read, or that never mentions our id, is
    // left alone.
    if (read.outcome != ReadOutcome::Read || read.text.find(ours) == Utf8String::npos) return Unchanged();
    const Utf8String& existing = read.text;
    std::optional<JsonValue> meta = ParseJsonObject(existing);
    const bool entriesListed = meta && meta->contains("entries");
    // An index that names our id but cannot be edited becomes ClearedMetaDocument, with a backup
    // kept because readable is false.
    if (!meta || (entriesListed && !(*meta)["entries"].is_array())) return Replaced(ClearedMetaDocument);
    // A missing entries list stays missing rather than being created.
    if (entriesListed) {
        JsonValue kept = JsonValue::array();
        for (const JsonValue& entry : (*meta)["entries"]) {
            if (JsonStringMember(entry, "id") != ours) kept.push_back(entry);
        }
        (*meta)["entries"] = std::move(kept);
    }
    // Only our selection is swapped for restoredId; a profile selected since then stays selected.
    if (JsonStringMember(*meta, "appliedId") == ours) (*meta)["appliedId"] = Utf8String(restoredId);
    return Edited(*meta, existing);
}

DocumentEdit EnableDevTools(const DocumentRead& read) {
    if (read.outcome == ReadOutcome::Held) return Unchanged();
    if (read.outcome == ReadOutcome::Unreadable) return Replaced(DeveloperSettingsDocument);
    const Utf8String& existing = read.text;
    if (IsBlank(existing)) return {true, true, Utf8String(DeveloperSettingsDocument), {}};
    std::optional<JsonValue> settings = ParseJsonObject(existing);
    if (!settings) return Replaced(DeveloperSettingsDocument);
    const auto allowed = settings->find("allowDevTools");
    // A non-boolean value, or false, is overwritten with boolean true.
    if (allowed != settings->end() && allowed->is_boolean() && allowed->get<bool>()) return Unchanged();
    (*settings)["allowDevTools"] = true;
    return Edited(*settings, existing);
}

WString DevToolsRecordPath(const WString& settingsPath) {
    return ParentFolder(settingsPath) + L"\\.tarnwick-devtools.json";
}

Utf8String BuildDevToolsRecord(const DocumentRead& before, std::string_view written, const DocumentRead& earlierRecord) {
    // What stood before the first Apply stays what Reset gives back.
    std::optional<JsonValue> record;
    // An earlier record that cannot be parsed counts as none, and a fresh one is then built from
    // before.
    if (earlierRecord.outcome == ReadOutcome::Read) record = ParseJsonObject(earlierRecord.text);
    // Changed by someone else since the last Apply: no longer only what
    // Apply made, so never deleted.
    if (record && Sha256Hex(before.text) != JsonStringMember(*record, "written")) (*record)["existed"] = true;
    if (!record) {
        record = JsonValue::object();
        (*record)["existed"] = before.outcome != ReadOutcome::Missing;
        const std::optional<JsonValue> settings = ParseJsonObject(before.text);
        // The original value is copied whatever its type. When the member is absent, none is
        // stored, and Reset then erases the member.
        if (settings && settings->contains("allowDevTools")) (*record)["allowDevTools"] = (*settings)["allowDevTools"];
    }
    (*record)["written"] = Sha256Hex(written);
    return JsonDocumentText(*record);
}

DevToolsRestore RestoreDevTools(const DocumentRead& current, const DocumentRead& record) {
    const std::optional<JsonValue> known = ParseJsonObject(record.text);
    if (current.outcome != ReadOutcome::Read || !known) return {Unchanged()};
    const auto existed = known->find("existed");
    const bool made = existed != known->end() && existed->is_boolean() && !existed->get<bool>();
    // Deletion needs an explicit false for existed, and text whose hash still equals the written
    // fingerprint.
    if (made && Sha256Hex(current.text) == JsonStringMember(*known, "written")) return {Unchanged(), true};
    std::optional<JsonValue> settings = ParseJsonObject(current.text);
    if (!settings) return {Unchanged()};
    const auto allowed = settings->find("allowDevTools");
    // Switched since by the user or another program: theirs now.
    if (allowed == settings->end() || !allowed->is_boolean() || !allowed->get<bool>()) return {Unchanged()};
    if (known->contains("allowDevTools")) {
        (*settings)["allowDevTools"] = (*known)["allowDevTools"];
    } else {
        settings->erase("allowDevTools");
    }
    return {Edited(*settings, current.text)};
}

DocumentRead ReadLibraryIndex(const WString& path) {
    // Claude Desktop writes its index in a moment; what holds it longer is
    // a program the user must close.
    constexpr int HeldWaitSlices = 15;
    // With 15 slices of 100 ms, a held index is retried for about 1.5 seconds plus read time, then
    // reported as Held.
    DocumentRead read = ReadDocument(path);
    for (int slice = 0; slice < HeldWaitSlices && read.outcome == ReadOutcome::Held; ++slice) {
        WaitResponsively(nullptr, 100);
        read = ReadDocument(path);
    }
    return read;
}

// An unchanged edit returns true without touching the file. The backup comes before the write, so
// if saving it fails, the unreadable original is not overwritten.
bool PutDesktopDocument(const WString& path, const DocumentEdit& edit, std::vector<WString>& backups) {
    if (!edit.changed) return true;
    if (!edit.readable) {
        const WString backup = SaveBackup(path);
        if (backup.empty()) return false;
        backups.push_back(backup);
    }
    return WriteUtf8File(path, edit.text);
}

// Refuses an empty id and a leading dot, so names like "." or ".." cannot form. For example, "a.b"
// passes, and "../x" fails on the '/'.
bool IsProfileFileStem(std::wstring_view id) {
    if (id.empty() || id.front() == L'.') return false;
    for (const wchar_t c : id) {
        const bool plain = (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') ||
                           c == L'-' || c == L'_' || c == L'.';
        if (!plain) return false;
    }
    return true;
}
