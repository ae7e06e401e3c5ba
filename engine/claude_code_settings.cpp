#include "engine/claude_code_settings.h"

#include "engine/gateway_profile.h"
#include "engine/scripts/embedded_scripts.h"
#include "host/config_roots.h"
#include "host/script_runner.h"

#include <windows.h>

namespace {

// The write script's exit code for settings it leaves alone.
constexpr int WriteScriptRefused = 3;

int RunClaudeCodeScript(std::string_view script, std::initializer_list<ScriptVariable> variables = {}) {
    return RunScript(Utf8String(ClaudeCodeCommonScript) + Utf8String(script), variables);
}

}  // namespace

ClaudeCodeWrite ApplyClaudeCodeSettings(const WString& key, bool clearExtensionStorage) {
    if (clearExtensionStorage) RemoveExtensionStorage();
    switch (RunClaudeCodeScript(ClaudeCodeWriteScript, {{L"TWK_APIKEY", key},
                                                        {L"TWK_BASE_URL", Utf8ToWide(GatewayBaseUrl)},
                                                        {L"TWK_MODEL", Utf8ToWide(GatewayModelId)}})) {
        case 0: return ClaudeCodeWrite::Written;
        case WriteScriptRefused: return ClaudeCodeWrite::Refused;
        default: return ClaudeCodeWrite::Failed;
    }
}

void RemoveExtensionStorage() {
    const WString base = RoamingAppDataFolder();
    if (base.empty()) return;
    for (const wchar_t* suffix : ExtensionStorageFolders) {
        const WString path = base + suffix;
        if (PathExists(path)) DeleteFolderTree(path);
    }
}

bool CleanClaudeCodeSettings() { return RunClaudeCodeScript(ClaudeCodeCleanScript) == 0; }

WString ClaudeCodeSettingsPath() {
    wchar_t profile[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    return WString(profile, length) + L"\\.claude\\settings.json";
}

namespace {

// Whether the text names one of the gateway entries, as a quoted name in any case.
bool NamesGatewayEntry(const Utf8String& text) {
    const Utf8String lower = AsciiLowerCase(text);
    for (std::string_view name : GatewayEnvNames) {
        if (lower.find(AsciiLowerCase('"' + Utf8String(name) + '"')) != Utf8String::npos) return true;
    }
    return false;
}

}  // namespace

WString FindSettingsBackupWithGatewayNames() {
    const WString settings = ClaudeCodeSettingsPath();
    if (settings.empty()) return {};
    const WString folder = ParentFolder(settings);
    for (const WString& name : FindFileNames(settings + L".bak*")) {
        if (NamesGatewayEntry(ReadUtf8File(folder + L"\\" + name))) return folder + L"\\" + name;
    }
    return {};
}
