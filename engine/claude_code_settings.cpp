#include "engine/claude_code_settings.h"

#include "engine/key_verification.h"
#include "engine/scripts/embedded_scripts.h"
#include "host/config_roots.h"
#include "host/script_runner.h"

#include <windows.h>

namespace {

int RunClaudeCodeScript(std::string_view script) {
    return RunScript(Utf8String(ClaudeCodeCommonScript) + Utf8String(script));
}

}  // namespace

bool ApplyClaudeCodeSettings(const WString& key, bool clearExtensionStorage) {
    SetGatewayVariables(key);
    SetEnvironmentVariableW(L"TWK_MODEL", Utf8ToWide(GatewayModelId).c_str());
    if (clearExtensionStorage) RemoveExtensionStorage();
    return RunClaudeCodeScript(ClaudeCodeWriteScript) == 0;
}

void RemoveExtensionStorage() {
    const WString base = RoamingAppDataFolder();
    for (const wchar_t* suffix : ExtensionStorageFolders) {
        const WString path = base + suffix;
        if (PathExists(path)) DeleteFolderTree(path);
    }
}

void CleanClaudeCodeSettings() { RunClaudeCodeScript(ClaudeCodeCleanScript); }
