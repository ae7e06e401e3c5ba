#pragma once
// Whether this machine is configured, and with which key, read from disk.
#include "host/managed_settings.h"
#include "host/text_files.h"
#include "ui/window_state.h"

#include <vector>

// The first stored key in root order; within a root the state file wins
// over the profile. Empty when no root holds one.
WString FindSavedKey();

// The sources that decide over what Apply writes (see FindManagedSources).
std::vector<ManagedSource> FindDecidingSources();
// The status card's short line while such a source is present; empty when
// none is.
WString ManagedStatusLine(const std::vector<ManagedSource>& sources);
// What Apply's answer adds about them: who will not use what was written,
// and why, naming where.
WString ManagedSourcesText(const std::vector<ManagedSource>& sources);

// Recomputes the status fields of the window state and tells the window,
// which puts the found key into the key field only when that is empty.
void RefreshStatus();
