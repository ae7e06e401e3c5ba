#include "engine/status.h"

#include "engine/claude_code_settings.h"
#include "engine/gateway_profile.h"
#include "host/config_roots.h"

WString FindSavedKey() {
    RootList roots;
    FindConfigRoots(roots);
    for (const WString& root : roots) {
        // Most package roots do not exist: one look at the folder is cheaper
        // than two files that cannot be opened.
        if (!PathExists(root)) continue;
        WString key = FindJsonStringValue(ReadUtf8File(StatePath(root)), "key");
        if (key.empty()) key = FindJsonStringValue(ReadUtf8File(ProfilePath(root)), "inferenceGatewayApiKey");
        if (!key.empty()) return key;
    }
    return {};
}

std::vector<ManagedSource> FindDecidingSources() { return FindManagedSources(GatewayEnvNames); }

MachineStatus ReadMachineStatus() { return {FindSavedKey(), FindDecidingSources()}; }
