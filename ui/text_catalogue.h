#pragma once
// Every text the program shows, in Vietnamese and English.

#include "engine/user_dialog.h"
#include "host/text_files.h"

#include <windows.h>

#include <vector>

// Text of key in the current language; "" for an unknown key, never null.
const wchar_t* UiText(const char* key);
// What the status area says for a busy step.
const wchar_t* BusyText(BusyStep step);
// The same text with every %1 and %2 replaced by first and second.
WString UiTextWith(const char* key, const WString& first, const WString& second = {});
// Every key the catalogue holds.
std::vector<const char*> CatalogueKeys();

// The version shown in the window and written to the state file.
#define TWK_WIDEN2(text) L##text
#define TWK_WIDEN(text) TWK_WIDEN2(text)
inline constexpr const wchar_t VersionText[] = L"v" TWK_WIDEN(TWK_VERSION);
