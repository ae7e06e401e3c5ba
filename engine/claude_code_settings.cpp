#include "engine/claude_code_settings.h"

#include "engine/gateway_profile.h"
#include "engine/scripts/embedded_scripts.h"
#include "host/config_roots.h"
#include "host/script_runner.h"

#include <windows.h>

namespace {

int RunClaudeCodeScript(std::string_view script, std::initializer_list<ScriptVariable> variables = {}) {
    return RunScript(Utf8String(ClaudeCodeCommonScript) + Utf8String(script), variables);
}

}  // namespace

bool ApplyClaudeCodeSettings(const WString& key, bool clearExtensionStorage) {
    if (clearExtensionStorage) RemoveExtensionStorage();
    return RunClaudeCodeScript(ClaudeCodeWriteScript, {{L"TWK_APIKEY", key},
                                                       {L"TWK_BASE_URL", Utf8ToWide(GatewayBaseUrl)},
                                                       {L"TWK_MODEL", Utf8ToWide(GatewayModelId)}}) == 0;
}

void RemoveExtensionStorage() {
    const WString base = RoamingAppDataFolder();
    for (const wchar_t* suffix : ExtensionStorageFolders) {
        const WString path = base + suffix;
        if (PathExists(path)) DeleteFolderTree(path);
    }
}

bool CleanClaudeCodeSettings() { return RunClaudeCodeScript(ClaudeCodeCleanScript) == 0; }
