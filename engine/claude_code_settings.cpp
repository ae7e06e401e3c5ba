#include "engine/claude_code_settings.h"

#include "engine/claude_code_record.h"
#include "engine/gateway_profile.h"
#include "engine/key_verification.h"
#include "host/config_roots.h"
#include "host/json_text.h"
#include "host/responsive_wait.h"

#include <windows.h>

#include <algorithm>

namespace {

// Deeper settings count as unreadable: writing them back must not run the
// stack out, and no settings file of Claude Code's nests anywhere near it.
constexpr int SettingsMaxDepth = 100;
constexpr long long MaxSettingsBytes = 64LL * 1024 * 1024;
// Claude Code's state file grows with every project; on real machines it
// reaches a hundred megabytes.
constexpr long long MaxStateFileBytes = 1LL << 30;
// Claude Code writes both files while it runs: a change it made meanwhile
// sends a write back to reading them, a few times at most.
constexpr int WriteAttempts = 3;
constexpr unsigned long RetryPauseMs = 100;
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

using GatewayValues = std::vector<std::pair<Utf8String, Utf8String>>;

// What Apply writes, in the order it writes them; HTTPS_PROXY only with a
// proxy, the context window only with one.
GatewayValues ValuesToWrite(const Utf8String& key, const Utf8String& proxy, unsigned long long contextWindow = 0) {
    const Utf8String model(GatewayModelId);
    GatewayValues values = {
        {"ANTHROPIC_BASE_URL", Utf8String(GatewayBaseUrl)},
        {"ANTHROPIC_AUTH_TOKEN", key},
        {"ANTHROPIC_MODEL", model},
        {"ANTHROPIC_DEFAULT_OPUS_MODEL", model},
        {"ANTHROPIC_DEFAULT_SONNET_MODEL", model},
        {"ANTHROPIC_DEFAULT_HAIKU_MODEL", model},
        {"ANTHROPIC_SMALL_FAST_MODEL", model},
        {"CLAUDE_CODE_ENABLE_GATEWAY_MODEL_DISCOVERY", "1"},
        {"CLAUDE_CODE_USE_GATEWAY", "1"},
        {"CLAUDE_CODE_DISABLE_REFUSAL_FALLBACK", "1"},
        {"API_TIMEOUT_MS", "600000"},
    };
    if (contextWindow > 0) values.push_back({Utf8String(ContextWindowName), std::to_string(contextWindow)});
    if (!proxy.empty()) values.push_back({Utf8String(ProxyName), proxy});
    return values;
}

const Utf8String* ValueFor(const GatewayValues& values, std::string_view name) {
    for (const auto& [candidate, value] : values) {
        if (candidate == name) return &value;
    }
    return nullptr;
}

// The env member that Claude Code takes for name: environment names on
// Windows ignore case. Its name as written goes to actual.
JsonValue* EnvMember(JsonValue& env, std::string_view name, Utf8String* actual = nullptr) {
    const Utf8String folded = AsciiLowerCase(Utf8String(name));
    for (auto& [candidate, value] : env.items()) {
        if (AsciiLowerCase(candidate) != folded) continue;
        if (actual) *actual = candidate;
        return &value;
    }
    return nullptr;
}

WString StateFilePath() {
    const WString settings = ClaudeCodeSettingsPath();
    return settings.empty() ? WString() : ParentFolder(ParentFolder(settings)) + L"\\.claude.json";
}

bool Contains(const std::vector<Utf8String>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The settings as they stand.
struct SettingsFile {
    DocumentRead read;
    // Names that repeat or differ only in case: Claude Code would read the
    // file otherwise than any edit made of it.
    bool ambiguous = false;
    bool blank = false;
    std::optional<JsonValue> document;
};

SettingsFile ReadSettings() {
    SettingsFile settings{ReadDocument(ClaudeCodeSettingsPath(), MaxSettingsBytes), false, false, std::nullopt};
    if (settings.read.outcome != ReadOutcome::Read) return settings;
    const Utf8String& text = settings.read.text;
    const JsonNameScan names = ScanJsonNames(text);
    settings.ambiguous = names.clash || std::any_of(names.topLevel.begin(), names.topLevel.end(), [](const Utf8String& name) {
                             return name != "env" && AsciiLowerCase(name) == "env";
                         });
    settings.blank = text.find_first_not_of(" \t\r\n") == Utf8String::npos;
    settings.document = ParseJsonObject(text, SettingsMaxDepth);
    return settings;
}

// The text that puts document in place of the settings read: every member
// that did not change keeps its bytes, inside env too.
Utf8String SettingsText(const SettingsFile& settings, const JsonValue& document) {
    const Utf8String text =
        settings.document ? EditedJsonText(settings.read.text, document, true) : JsonDocumentText(document);
    return settings.read.byteOrderMark ? Utf8String(ByteOrderMark) + text : text;
}

// The env object of a settings document: the member called exactly env.
JsonValue* EnvObject(JsonValue& document) {
    const auto env = document.find("env");
    return env != document.end() && env->is_object() ? &*env : nullptr;
}

// The proxy to write: the one the user just took, or ours from an earlier
// Apply while the settings still hold it; empty for none.
Utf8String ProxyToWrite(const ClaudeCodeRecord& record, JsonValue* env, const Utf8String& taken) {
    if (!taken.empty()) return taken;
    const auto entry = record.entries.find(Utf8String(ProxyName));
    if (entry == record.entries.end() || !entry->second.written || !env) return {};
    const JsonValue* member = EnvMember(*env, ProxyName);
    if (!member || !member->is_string() || !StillOurs(entry->second, member)) return {};
    return member->get<Utf8String>();
}

// Without a record, a machine that an earlier version set up holds our
// gateway: then every name but ANTHROPIC_API_KEY and HTTPS_PROXY holds our
// values.
bool EarlierVersionsGateway(const ClaudeCodeRecord& record, JsonValue* env) {
    if (record.firstForm) return true;
    if (record.state != RecordState::None || !env) return false;
    const JsonValue* url = EnvMember(*env, "ANTHROPIC_BASE_URL");
    return url && url->is_string() && url->get<Utf8String>() == GatewayBaseUrl;
}

// What the record will hold for each name once ours are written:
//  - a value that is still ours keeps the original recorded for it;
//  - any other value is the user's and becomes the original, so that a
//    value we wrote is never taken for theirs.
NewEntries EntriesToRecord(const ClaudeCodeRecord& record, JsonValue* env, const GatewayValues& values) {
    const bool earlierOurs = EarlierVersionsGateway(record, env);
    NewEntries entries;
    for (const std::string_view name : RecordedNames) {
        // A proxy we do not write (any more) is the user's business alone.
        if (name == ProxyName && !ValueFor(values, name)) continue;
        const JsonValue* member = env ? EnvMember(*env, name) : nullptr;
        const auto known = record.entries.find(Utf8String(name));
        const bool recordedOurs = known != record.entries.end() && StillOurs(known->second, member);
        // Earlier versions wrote none of these, but a record of the first
        // form speaks for every name that is not the user's own.
        const bool earlierName = earlierOurs && name != ApiKeyName && name != ProxyName &&
                                 (record.firstForm || name != ContextWindowName);
        NewEntry entry;
        if (recordedOurs) {
            entry.original = known->second.original;
        } else if (!earlierName && member) {
            entry.original = *member;
        } else if (!member && known != record.entries.end()) {
            // Ours taken out by hand: the user's own value is still owed.
            entry.original = known->second.original;
        }
        if (const Utf8String* value = ValueFor(values, name)) entry.written = Fingerprint(*value);
        // What stands now, while it is ours: the record names it until the
        // settings are replaced.
        if ((recordedOurs || earlierName) && member && member->is_string()) entry.before = Fingerprint(member->get<Utf8String>());
        entries[Utf8String(name)] = std::move(entry);
    }
    return entries;
}

void SetGatewayValues(JsonValue& env, const GatewayValues& values) {
    for (const auto& [name, value] : values) {
        Utf8String actual;
        if (EnvMember(env, name, &actual) && actual != name) env.erase(actual);
        env[name] = value;
    }
    Utf8String apiKey;
    if (EnvMember(env, ApiKeyName, &apiKey)) env.erase(apiKey);
}

// The work of one Apply on the settings, with what the stored keys need.
struct SettingsWrite {
    ClaudeCodeWrite outcome = ClaudeCodeWrite::Failed;
    NewEntries entries;
};

// Reads the settings, records what is about to be written and writes it;
// ChangedMeanwhile when another program wrote them in the meantime, and
// nothing was replaced.
SettingsWrite WriteSettingsOnce(const Utf8String& key, const Utf8String& takenProxy, unsigned long long contextWindow,
                                ClaudeCodeWriteResult& result) {
    SettingsWrite write;
    const SettingsFile settings = ReadSettings();
    if (settings.read.outcome == ReadOutcome::Held) return {ClaudeCodeWrite::ChangedMeanwhile, {}};
    if (settings.read.outcome == ReadOutcome::Unreadable) return write;
    if (settings.ambiguous) return {ClaudeCodeWrite::Refused, {}};
    JsonValue document = settings.document ? *settings.document : JsonValue::object();
    bool needsBackup = settings.read.outcome == ReadOutcome::Read && !settings.document && !settings.blank;
    JsonValue* env = EnvObject(document);
    // An env that is not an object cannot hold the gateway keys: it is
    // replaced, and everything else in the file is kept.
    if (!env && document.contains("env") && !document["env"].is_null()) needsBackup = true;

    // A record that cannot be read is kept beside, never in the way.
    const WString recordPath = ClaudeCodeRecordPath();
    ClaudeCodeRecord record = ReadRecord(recordPath);
    if (record.state == RecordState::Unreadable) {
        result.recordBackup = SaveBackup(recordPath);
        if (result.recordBackup.empty() || !DeleteFileW(recordPath.c_str())) return write;
        record = ClaudeCodeRecord{};
    }
    // The record first says what is about to be written, and only once the
    // settings hold it, that it was.
    const GatewayValues values = ValuesToWrite(key, ProxyToWrite(record, env, takenProxy), contextWindow);
    write.entries = EntriesToRecord(record, env, values);
    if (!WriteRecord(recordPath, write.entries, true, record.stored)) return write;

    if (!env) document["env"] = JsonValue::object();
    SetGatewayValues(document["env"], values);
    // The user's bytes are kept before a document that cannot be carried
    // over is replaced.
    if (needsBackup) {
        result.settingsBackup = SaveBackup(ClaudeCodeSettingsPath());
        if (result.settingsBackup.empty()) return write;
    }
    // Claude Code writes this file too: what it wrote since the read is never
    // overwritten blind.
    switch (ReplaceUnchangedFile(ClaudeCodeSettingsPath(), SettingsText(settings, document), settings.read)) {
        case SwapOutcome::Changed: return {ClaudeCodeWrite::ChangedMeanwhile, {}};
        case SwapOutcome::Failed: return write;
        case SwapOutcome::Swapped: break;
    }
    if (WriteRecord(recordPath, write.entries, false, record.stored)) write.outcome = ClaudeCodeWrite::Written;
    return write;
}

// Claude Code's state file as it stands; unreadable where it is UTF-16 or
// cannot be read at all.
struct StateFile {
    DocumentRead read;
    // Whether it names a stored key at all, whatever the encoding.
    bool namesStoredKey = false;
    bool editable = false;
};

Utf8String WidenedUtf16(std::string_view bytes, bool bigEndian) {
    WString text;
    for (size_t at = 2; at + 1 < bytes.size(); at += 2) {
        const unsigned char high = static_cast<unsigned char>(bigEndian ? bytes[at] : bytes[at + 1]);
        const unsigned char low = static_cast<unsigned char>(bigEndian ? bytes[at + 1] : bytes[at]);
        text += static_cast<wchar_t>(high << 8 | low);
    }
    return WideToUtf8(text);
}

bool NamesStoredKey(std::string_view text) {
    return std::any_of(std::begin(StoredKeyNames), std::end(StoredKeyNames), [text](std::string_view name) {
        return text.find('"' + Utf8String(name) + '"') != std::string_view::npos;
    });
}

StateFile ReadStateFile() {
    StateFile state{ReadDocument(StateFilePath(), MaxStateFileBytes), false, false};
    if (state.read.outcome == ReadOutcome::Missing) return state;
    if (state.read.outcome != ReadOutcome::Read) {
        state.namesStoredKey = true;
        return state;
    }
    const std::string_view bytes = state.read.text;
    const bool littleEndian = bytes.substr(0, 2) == "\xFF\xFE";
    const bool bigEndian = bytes.substr(0, 2) == "\xFE\xFF";
    state.editable = !littleEndian && !bigEndian;
    state.namesStoredKey = NamesStoredKey(state.editable ? Utf8String(bytes) : WidenedUtf16(bytes, bigEndian));
    return state;
}

enum class StoredKeys { None, Taken, Left, Changed };

// Takes the stored API-key entries out of Claude Code's state file, every
// other byte kept, unless Claude Code changed the file since it was read.
// The record keeps what is taken first, for Reset to give back.
StoredKeys TakeStoredKeys(const NewEntries& entries) {
    for (int attempt = 0; attempt < WriteAttempts; ++attempt) {
        StateFile state = ReadStateFile();
        if (!state.namesStoredKey) return StoredKeys::None;
        if (!state.editable) return StoredKeys::Left;
        std::optional<JsonMembersTaken> taken = TakeTopLevelMembers(state.read.text, StoredKeyNames);
        if (!taken) return StoredKeys::Left;
        // The names stand only below the top level: nothing of the kind to take.
        if (taken->taken.empty()) return StoredKeys::None;
        if (!WriteRecord(ClaudeCodeRecordPath(), entries, false, taken->taken)) return StoredKeys::Left;
        if (state.read.byteOrderMark) taken->kept.insert(0, ByteOrderMark);
        switch (ReplaceUnchangedFile(StateFilePath(), taken->kept, state.read)) {
            case SwapOutcome::Swapped: return StoredKeys::Taken;
            case SwapOutcome::Failed: return StoredKeys::Left;
            case SwapOutcome::Changed: break;
        }
    }
    return StoredKeys::Changed;
}

// Puts the stored entries Apply took back into Claude Code's state file,
// unless it holds stored entries of its own by now; every other byte stays.
// False when the file cannot be edited.
bool RestoreStoredKeys(const std::vector<JsonMemberText>& stored) {
    DocumentRead read = ReadDocument(StateFilePath(), MaxStateFileBytes);
    if (read.outcome == ReadOutcome::Missing) read = {ReadOutcome::Read, "{\n}\n", false};
    if (read.outcome != ReadOutcome::Read) return false;
    if (HasTopLevelMember(read.text, StoredKeyNames)) return true;
    const std::optional<Utf8String> with = WithTopLevelMembers(read.text, stored);
    if (!with) return false;
    return WriteUtf8File(StateFilePath(), read.byteOrderMark ? Utf8String(ByteOrderMark) + *with : *with);
}

ClaudeCodeWriteResult WriteSettings(const WString& key, const WString& proxy, unsigned long long contextWindow) {
    ClaudeCodeWriteResult result;
    SettingsWrite write;
    for (int attempt = 0; attempt < WriteAttempts; ++attempt) {
        if (attempt > 0) WaitResponsively(nullptr, RetryPauseMs);
        write = WriteSettingsOnce(WideToUtf8(key), WideToUtf8(proxy), contextWindow, result);
        if (write.outcome != ClaudeCodeWrite::ChangedMeanwhile) break;
    }
    result.outcome = write.outcome;
    if (result.outcome != ClaudeCodeWrite::Written) return result;
    // The stored API key would be sent in place of ours.
    const StoredKeys stored = TakeStoredKeys(write.entries);
    result.storedKeyLeft = stored == StoredKeys::Left || stored == StoredKeys::Changed;
    return result;
}


// The gateway entries that the settings may still hand Claude Code, other
// than those allowed (the user's own, by exact name). A file that cannot be
// read as JSON is searched as text, so that it still counts; one that
// cannot be read at all holds every name for all that is known.
std::vector<Utf8String> GatewayEntriesLeft(const std::vector<Utf8String>& allowed) {
    std::vector<Utf8String> left;
    const DocumentRead read = ReadDocument(ClaudeCodeSettingsPath(), MaxSettingsBytes);
    if (read.outcome == ReadOutcome::Missing) return left;
    const JsonNameScan names = ScanJsonNames(read.text, "env");
    if (read.outcome == ReadOutcome::Read && names.object) {
        for (const Utf8String& name : names.below) {
            if (IsRecordedName(name) && !Contains(allowed, name)) left.push_back(name);
        }
        return left;
    }
    const Utf8String text = AsciiLowerCase(read.text);
    for (const std::string_view name : RecordedNames) {
        const bool named = text.find('"' + AsciiLowerCase(Utf8String(name)) + '"') != Utf8String::npos;
        if (!Contains(allowed, name) && (named || read.outcome != ReadOutcome::Read)) left.push_back(Utf8String(name));
    }
    return left;
}

bool HoldsGatewayEntries(const std::vector<Utf8String>& allowed) { return !GatewayEntriesLeft(allowed).empty(); }

// Without a record that can be read, a value counts as ours only when it
// is what Apply writes; the switches, which the user may set alike, only
// while the address is ours too; the token also when Claude Desktop was
// given the same key. ANTHROPIC_API_KEY, which Apply never writes, is the
// user's.
bool RecognisablyOurs(std::string_view name, const JsonValue* member, bool urlOurs,
                      const std::vector<Utf8String>& desktopTokens) {
    if (!member || !member->is_string()) return false;
    const Utf8String value = member->get<Utf8String>();
    if (name == "ANTHROPIC_AUTH_TOKEN") return urlOurs || Contains(desktopTokens, Fingerprint(value));
    // The window depends on what the gateway reports: beside our address only.
    if (name == ContextWindowName) return urlOurs;
    const GatewayValues ours = ValuesToWrite({}, {});
    const Utf8String* expected = ValueFor(ours, name);
    if (!expected || value != *expected) return false;
    return name == "ANTHROPIC_BASE_URL" || *expected == GatewayModelId || urlOurs;
}

// Whether Reset gives the name back (the recorded original, or none), or
// keeps the value as the user's.
bool GivesBack(const ClaudeCodeRecord& record, std::string_view name, const JsonValue* member, bool urlOurs,
               const std::vector<Utf8String>& desktopTokens) {
    if (record.state != RecordState::Readable) return RecognisablyOurs(name, member, urlOurs, desktopTokens);
    const auto entry = record.entries.find(Utf8String(name));
    // A record of the first form speaks only for the names of its time.
    if (entry == record.entries.end()) return record.firstForm && name != ProxyName;
    if (StillOurs(entry->second, member)) return true;
    // Ours taken out by hand: the user's own value still comes back.
    return !member && entry->second.original;
}

// Takes our values out of the settings and puts the recorded originals
// back. The names that may stay (the originals put back and the user's own
// values), or nothing when the file was left as it was because it cannot
// be read.
std::optional<std::vector<Utf8String>> RestoreSettings(const SettingsFile& settings, const ClaudeCodeRecord& record,
                                                       const std::vector<Utf8String>& desktopTokens) {
    if (settings.read.outcome != ReadOutcome::Missing && !settings.document) return std::nullopt;
    JsonValue document = settings.document ? *settings.document : JsonValue::object();
    JsonValue* found = EnvObject(document);
    // An env of another kind holds none of ours, and no place for the originals.
    if (!found && document.contains("env")) return std::nullopt;
    JsonValue env = found ? *found : JsonValue::object();
    const JsonValue* url = EnvMember(env, "ANTHROPIC_BASE_URL");
    const bool urlOurs = url && url->is_string() && url->get<Utf8String>() == GatewayBaseUrl;
    std::vector<Utf8String> allowed;
    bool changed = false;
    for (const std::string_view name : RecordedNames) {
        Utf8String actual;
        const JsonValue* member = EnvMember(env, name, &actual);
        if (!GivesBack(record, name, member, urlOurs, desktopTokens)) {
            if (member) allowed.push_back(actual);
            continue;
        }
        if (member) env.erase(actual);
        changed |= member != nullptr;
        const auto entry = record.entries.find(Utf8String(name));
        if (record.state == RecordState::Readable && entry != record.entries.end() && entry->second.original) {
            env[Utf8String(name)] = *entry->second.original;
            allowed.push_back(Utf8String(name));
            changed = true;
        }
    }
    if (!changed) return allowed;
    document["env"] = std::move(env);
    // What could not be written is found still there by what follows.
    if (!WriteUtf8File(ClaudeCodeSettingsPath(), SettingsText(settings, document))) return std::vector<Utf8String>{};
    return allowed;
}

bool OriginalsPending(const ClaudeCodeRecord& record) {
    return std::any_of(record.entries.begin(), record.entries.end(),
                       [](const auto& entry) { return entry.second.original.has_value(); });
}

}  // namespace

unsigned long long PublishedContextWindow(std::string_view model) {
    // What each model's maker publishes for the family, by a part of the
    // model's name: DeepSeek's V4 models, a 1M-token window (DeepSeek's
    // model documentation).
    constexpr struct {
        std::string_view family;
        unsigned long long tokens;
    } Published[] = {{"deepseek-v4", 1000000}};
    const Utf8String name = AsciiLowerCase(Utf8String(model));
    for (const auto& row : Published) {
        if (name.find(row.family) != Utf8String::npos) return row.tokens;
    }
    return 0;
}

ClaudeCodeWriteResult ApplyClaudeCodeSettings(const WString& key, bool clearExtensionStorage, const WString& proxy,
                                              unsigned long long contextWindow) {
    const WString settings = ClaudeCodeSettingsPath();
    if (TrimKeyText(key).empty() || settings.empty()) return {};
    CreateDirectoryChain(ParentFolder(settings));
    const DWORD folder = GetFileAttributesW(ParentFolder(settings).c_str());
    if (folder == INVALID_FILE_ATTRIBUTES || !(folder & FILE_ATTRIBUTE_DIRECTORY)) return {};
    const unsigned long long window = contextWindow > 0 ? contextWindow : PublishedContextWindow(GatewayModelId);
    ClaudeCodeWriteResult result = WriteSettings(key, proxy, window);
    // Only once the gateway entries are in: an Apply that fails leaves the
    // editors as they were.
    if (clearExtensionStorage && result.outcome == ClaudeCodeWrite::Written) {
        StorageMoved moved = RemoveExtensionStorage();
        result.storageLeft = std::move(moved.left);
        result.editorsMoved = std::move(moved.editors);
    }
    return result;
}

std::vector<WString> EditorsWithExtensionStorage() {
    std::vector<WString> editors;
    const WString base = RoamingAppDataFolder();
    if (base.empty()) return editors;
    for (size_t i = 0; i < std::size(ExtensionStorageFolders); ++i) {
        if (PathExists(base + ExtensionStorageFolders[i])) editors.push_back(ExtensionStorageEditors[i]);
    }
    return editors;
}

StorageMoved RemoveExtensionStorage() {
    StorageMoved moved;
    const WString base = RoamingAppDataFolder();
    if (base.empty()) return moved;
    for (size_t i = 0; i < std::size(ExtensionStorageFolders); ++i) {
        const WString path = base + ExtensionStorageFolders[i];
        if (!PathExists(path)) continue;
        if (RecycleFolderTree(path)) {
            moved.editors.push_back(ExtensionStorageEditors[i]);
        } else {
            moved.left.push_back(path);
        }
    }
    return moved;
}

namespace {

std::vector<WString> Widened(const std::vector<Utf8String>& names) {
    std::vector<WString> wide;
    for (const Utf8String& name : names) wide.push_back(Utf8ToWide(name));
    return wide;
}

}  // namespace

ClaudeCodeClean CleanClaudeCodeSettings(const std::vector<Utf8String>& desktopTokens, std::vector<LeftBehind>* left) {
    const SettingsFile settings = ReadSettings();
    if (settings.ambiguous) return ClaudeCodeClean::Refused;
    const WString recordPath = ClaudeCodeRecordPath();
    const ClaudeCodeRecord record = ReadRecord(recordPath);
    std::optional<std::vector<Utf8String>> allowed = RestoreSettings(settings, record, desktopTokens);
    // The user's own stored key comes back where Apply took one. A key that
    // no record names was never taken by Apply: it is the user's, and the
    // file stays byte for byte.
    const bool storedOwed =
        record.state == RecordState::Readable && !record.stored.empty() && !RestoreStoredKeys(record.stored);
    if (!allowed) {
        // Nothing could be taken out or put back: the record keeps the originals.
        if (HoldsGatewayEntries({}) || (record.state == RecordState::Readable && OriginalsPending(record))) {
            return ClaudeCodeClean::SettingsUnreadable;
        }
        allowed.emplace();
    }
    const std::vector<Utf8String> entriesLeft = GatewayEntriesLeft(*allowed);
    if (!entriesLeft.empty() || storedOwed) {
        if (left && !entriesLeft.empty()) left->push_back({ClaudeCodeSettingsPath(), Widened(entriesLeft)});
        if (left && storedOwed) left->push_back({StateFilePath(), {L"primaryApiKey", L"customApiKeyResponses"}});
        return ClaudeCodeClean::ValuesLeft;
    }
    // What it holds of the user's is theirs to take back by hand.
    if (record.state == RecordState::Unreadable) return ClaudeCodeClean::RecordUnreadable;
    // The originals are back in the file: the record has done its work.
    DeleteFileW(recordPath.c_str());
    return ClaudeCodeClean::Clean;
}

WString ClaudeCodeSettingsPath() {
    wchar_t profile[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    return WString(profile, length) + L"\\.claude\\settings.json";
}

WString ClaudeCodeRecordPath() {
    const WString settings = ClaudeCodeSettingsPath();
    return settings.empty() ? WString() : ParentFolder(settings) + L"\\tarnwick-originals.json";
}

std::vector<Utf8String> RecordedTokenFingerprints() {
    const ClaudeCodeRecord record = ReadRecord(ClaudeCodeRecordPath());
    const auto token = record.entries.find("ANTHROPIC_AUTH_TOKEN");
    if (record.state != RecordState::Readable || token == record.entries.end() || !token->second.written) return {};
    return {*token->second.written};
}

namespace {

// Whether some quoted text in bytes, read as they stand, is the gateway
// address or hashes to one of tokens. Backups are kept because they could
// not be read as JSON, so they are searched as text.
bool HoldsOurValues(std::string_view bytes, const std::vector<Utf8String>& tokens) {
    const Utf8String address = '"' + Utf8String(GatewayBaseUrl) + '"';
    if (bytes.find(address) != std::string_view::npos) return true;
    if (tokens.empty()) return false;
    for (size_t open = bytes.find('"'); open != std::string_view::npos;) {
        size_t close = open + 1;
        while (close < bytes.size() && bytes[close] != '"') close += bytes[close] == '\\' ? 2 : 1;
        if (close >= bytes.size()) return false;
        // Apply takes no key shorter than that: nothing shorter needs hashing.
        if (close - open - 1 >= MinKeyLength && Contains(tokens, Sha256Hex(bytes.substr(open + 1, close - open - 1)))) {
            return true;
        }
        open = bytes.find('"', close + 1);
    }
    return false;
}

}  // namespace

WString FindSettingsBackupHoldingOurValues(const std::vector<Utf8String>& tokens) {
    const WString settings = ClaudeCodeSettingsPath();
    if (settings.empty()) return {};
    for (const WString& backup : NumberedBackups(settings)) {
        if (HoldsOurValues(ReadUtf8File(backup), tokens)) return backup;
    }
    return {};
}

std::vector<WString> RemoveStaleClaudeCodeSwapFiles() {
    std::vector<WString> left;
    for (const WString& path : {ClaudeCodeSettingsPath(), ClaudeCodeRecordPath(), StateFilePath()}) {
        if (path.empty()) continue;
        for (WString& file : RemoveStaleSwapFiles(path)) left.push_back(std::move(file));
    }
    return left;
}
