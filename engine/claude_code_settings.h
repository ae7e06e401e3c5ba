#pragma once
// Points Claude Code at the gateway through its settings file, and removes
// its extension storage in the editors that carry it.
#include "host/text_files.h"

#include <string_view>

inline constexpr std::string_view GatewayModelId = "velm/deepseek-v4.1-flash";

// Below the roaming application-data folder.
inline constexpr const wchar_t* ExtensionStorageFolders[] = {
    L"\\Code\\User\\globalStorage\\anthropic.claude-code",
    L"\\Cursor\\User\\globalStorage\\anthropic.claude-code",
    L"\\Code - Insiders\\User\\globalStorage\\anthropic.claude-code",
    L"\\Antigravity\\User\\globalStorage\\anthropic.claude-code",
    L"\\VSCodium\\User\\globalStorage\\anthropic.claude-code",
    L"\\Windsurf\\User\\globalStorage\\anthropic.claude-code",
};

// True only when the write script ended with exit code 0.
bool ApplyClaudeCodeSettings(const WString& key, bool clearExtensionStorage);
void RemoveExtensionStorage();
// Runs the clean-up script; false while the settings may still hold a
// gateway entry (the file could not be read or written, or its env is not
// an object) or when the script did not run to its end.
bool CleanClaudeCodeSettings();
