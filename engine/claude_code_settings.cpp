#include "engine/claude_code_settings.h"

#include "engine/gateway_profile.h"
#include "engine/key_verification.h"
#include "engine/scripts/embedded_scripts.h"
#include "host/config_roots.h"
#include "host/json_text.h"
#include "host/script_runner.h"

#include <windows.h>

namespace {

// The write script's exit codes beside 0: settings it leaves alone, and
// written with notes, which add their bits to the base.
constexpr int WriteScriptRefused = 3;
constexpr int WriteScriptChangedMeanwhile = 7;
constexpr int WrittenWithNotes = 16;
constexpr int NoteSettingsSetAside = 1;
constexpr int NoteRecordSetAside = 2;
constexpr int NoteStoredKeyLeft = 4;

// The clean-up script's exit codes beside 0.
constexpr int CleanValuesLeft = 2;
constexpr int CleanRefused = 3;
constexpr int CleanRecordUnreadable = 5;
constexpr int CleanSettingsUnreadable = 6;

// Larger than any record an Apply writes; the script reads none larger.
constexpr size_t MaxRecordBytes = 1048576;

int RunClaudeCodeScript(std::string_view script, std::initializer_list<ScriptVariable> variables) {
    return RunScript(Utf8String(ClaudeCodeCommonScript) + Utf8String(script), variables);
}

ClaudeCodeWriteResult WrittenResult(int notes) {
    ClaudeCodeWriteResult result{ClaudeCodeWrite::Written, {}, {}, (notes & NoteStoredKeyLeft) != 0};
    if (notes & NoteSettingsSetAside) result.settingsBackup = LatestBackup(ClaudeCodeSettingsPath());
    if (notes & NoteRecordSetAside) result.recordBackup = LatestBackup(ClaudeCodeRecordPath());
    return result;
}

ClaudeCodeWriteResult WriteResult(int exitCode) {
    if (exitCode == 0) return {ClaudeCodeWrite::Written, {}, {}, false};
    if (exitCode == WriteScriptRefused) return {ClaudeCodeWrite::Refused, {}, {}, false};
    if (exitCode == WriteScriptChangedMeanwhile) return {ClaudeCodeWrite::ChangedMeanwhile, {}, {}, false};
    const int notes = exitCode - WrittenWithNotes;
    if (notes > 0 && notes <= (NoteSettingsSetAside | NoteRecordSetAside | NoteStoredKeyLeft)) return WrittenResult(notes);
    return {ClaudeCodeWrite::Failed, {}, {}, false};
}

}  // namespace

ClaudeCodeWriteResult ApplyClaudeCodeSettings(const WString& key, bool clearExtensionStorage, const WString& proxy) {
    const ClaudeCodeWriteResult result = WriteResult(
        RunClaudeCodeScript(ClaudeCodeWriteScript, {{L"TWK_APIKEY", key},
                                                    {L"TWK_BASE_URL", Utf8ToWide(GatewayBaseUrl)},
                                                    {L"TWK_MODEL", Utf8ToWide(GatewayModelId)},
                                                    {L"TWK_PROXY", proxy}}));
    // Only once the gateway entries are in: an Apply that fails leaves the
    // editors as they were.
    if (clearExtensionStorage && result.outcome == ClaudeCodeWrite::Written) RemoveExtensionStorage();
    return result;
}

void RemoveExtensionStorage() {
    const WString base = RoamingAppDataFolder();
    if (base.empty()) return;
    for (const wchar_t* suffix : ExtensionStorageFolders) {
        const WString path = base + suffix;
        if (PathExists(path)) RecycleFolderTree(path);
    }
}

ClaudeCodeClean CleanClaudeCodeSettings(const std::vector<Utf8String>& desktopTokens) {
    // The address, the model and the keys' fingerprints tell values of ours
    // from the user's; no key goes to the script.
    Utf8String fingerprints;
    for (const Utf8String& token : desktopTokens) fingerprints += (fingerprints.empty() ? "" : ",") + token;
    switch (RunClaudeCodeScript(ClaudeCodeCleanScript, {{L"TWK_BASE_URL", Utf8ToWide(GatewayBaseUrl)},
                                                        {L"TWK_MODEL", Utf8ToWide(GatewayModelId)},
                                                        {L"TWK_TOKEN_FINGERPRINTS", Utf8ToWide(fingerprints)}})) {
        case 0: return ClaudeCodeClean::Clean;
        case CleanRefused: return ClaudeCodeClean::Refused;
        case CleanRecordUnreadable: return ClaudeCodeClean::RecordUnreadable;
        case CleanSettingsUnreadable: return ClaudeCodeClean::SettingsUnreadable;
        case CleanValuesLeft:
        default: return ClaudeCodeClean::ValuesLeft;
    }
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
    const WString path = ClaudeCodeRecordPath();
    if (path.empty()) return {};
    const Utf8String text = ReadUtf8File(path);
    if (text.size() > MaxRecordBytes) return {};
    const std::optional<JsonValue> record = ParseJsonObject(text);
    if (!record || !record->contains("names")) return {};
    const JsonValue& names = (*record)["names"];
    if (!names.is_object() || !names.contains("ANTHROPIC_AUTH_TOKEN")) return {};
    const Utf8String written = JsonStringMember(names["ANTHROPIC_AUTH_TOKEN"], "written");
    if (written.empty()) return {};
    return {written};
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
        if (close - open - 1 >= MinKeyLength) {
            const Utf8String fingerprint = Sha256Hex(bytes.substr(open + 1, close - open - 1));
            for (const Utf8String& token : tokens) {
                if (fingerprint == token) return true;
            }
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
