#pragma once
// Whether this machine is configured, and with which key, read from disk.
#include "host/text_files.h"

// The first stored key in root order; within a root the state file wins
// over the profile. Empty when no root holds one.
WString FindSavedKey();

// Recomputes the status fields of the window state and repaints. Puts the
// found key into the key field only when the field is empty.
void RefreshStatus();
