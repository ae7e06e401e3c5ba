#pragma once
// Whether this machine is configured, and with which key, read from disk.
#include "engine/user_dialog.h"
#include "host/managed_settings.h"
#include "host/text_files.h"

#include <vector>

// The key of the first root that a finished Apply configured; else the
// first key a root holds, that of the profile before the state file's.
// Empty when no root holds one.
WString FindSavedKey();

// The sources that decide over what Apply writes (see FindManagedSources).
std::vector<ManagedSource> FindDecidingSources();

// The stored key, whether an Apply finished writing it, and the sources that
// decide, as they stand now.
MachineStatus ReadMachineStatus();
