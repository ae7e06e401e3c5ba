#pragma once
// Whether this machine is configured, and with which key, read from disk.
#include "host/text_files.h"

inline constexpr wchar_t KeyLinePrefix[] = L"Key: ";

// The key as the status card shows it while the key field is masked: the
// first 6 and last 4 characters around six bullets when those ten are at
// most a third of the key, else the bullets alone.
WString MaskedKey(const WString& key);

// The status card's key line: masked unless the key is shown.
WString ShownKeyLine(const WString& keyLine, bool showKey);

// The first stored key in root order; within a root the state file wins
// over the profile. Empty when no root holds one.
WString FindSavedKey();

// Recomputes the status fields of the window state and repaints. Puts the
// found key into the key field only when the field is empty.
void RefreshStatus();
