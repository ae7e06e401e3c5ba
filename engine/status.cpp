#include "engine/status.h"

#include "engine/claude_code_settings.h"
#include "engine/gateway_profile.h"
#include "host/config_roots.h"

namespace {

// The key the configuration holds, and whether an Apply finished writing
// it: the state file, written last, names the key the profile holds.
MachineStatus ReadStoredKey() {
    RootList roots;
    FindConfigRoots(roots);
    MachineStatus status;
    for (const WString& root : roots) {
        // Most package roots do not exist: one look at the folder is cheaper
        // than two files that cannot be opened.
        if (!PathExists(root)) continue;
        const WString stateKey = StateFileKey(root);
        const WString profileKey = ProfileKey(root);
        if (!stateKey.empty() && (profileKey.empty() || profileKey == stateKey)) {
            status.savedKey = stateKey;
            status.complete = true;
            return status;
        }
        if (status.savedKey.empty()) status.savedKey = profileKey.empty() ? stateKey : profileKey;
    }
    return status;
}

}  // namespace

WString FindSavedKey() { return ReadStoredKey().savedKey; }

std::vector<ManagedSource> FindDecidingSources() { return FindManagedSources(GatewayEnvNames); }

MachineStatus ReadMachineStatus() {
    MachineStatus status = ReadStoredKey();
    status.deciding = FindDecidingSources();
    return status;
}
