#pragma once
// Whether this machine is configured, and with which key, read from disk.
#include "engine/user_dialog.h"
#include "host/managed_settings.h"
#include "host/text_files.h"

#include <vector>

// The first stored key in root order; within a root the state file wins
// over the profile. Empty when no root holds one.
WString FindSavedKey();

// The sources that decide over what Apply writes (see FindManagedSources).
std::vector<ManagedSource> FindDecidingSources();

// The stored key and the sources that decide, as they stand now.
MachineStatus ReadMachineStatus();
