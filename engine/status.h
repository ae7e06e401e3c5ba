#pragma once
// Whether this machine is configured, and with which key, read from disk.
#include "host/managed_settings.h"
#include "host/text_files.h"

#include <vector>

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

// The sources that decide over what Apply writes (see FindManagedSources).
std::vector<ManagedSource> FindDecidingSources();
// The status card's short line while such a source is present; empty when
// none is.
WString ManagedStatusLine(const std::vector<ManagedSource>& sources);
// What Apply's answer adds about them: who will not use what was written,
// and why, naming where.
WString ManagedSourcesText(const std::vector<ManagedSource>& sources);

// Recomputes the status fields of the window state and repaints. Puts the
// found key into the key field only when the field is empty.
void RefreshStatus();
