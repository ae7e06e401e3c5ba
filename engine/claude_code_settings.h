#pragma once
// Points Claude Code at the gateway through its settings file, and removes
// its extension storage in the editors that carry it.
#include "host/text_files.h"

#include <string_view>

inline constexpr std::string_view GatewayModelId = "velm/deepseek-v4.1-flash";

// The env names the write script sets, and ANTHROPIC_API_KEY, which it
// removes: every name the clean-up takes away.
inline constexpr std::string_view GatewayEnvNames[] = {
    "ANTHROPIC_AUTH_TOKEN", "ANTHROPIC_API_KEY", "ANTHROPIC_BASE_URL", "ANTHROPIC_MODEL",
    "ANTHROPIC_DEFAULT_OPUS_MODEL", "ANTHROPIC_DEFAULT_SONNET_MODEL", "ANTHROPIC_DEFAULT_HAIKU_MODEL",
    "ANTHROPIC_SMALL_FAST_MODEL", "CLAUDE_CODE_ENABLE_GATEWAY_MODEL_DISCOVERY", "CLAUDE_CODE_USE_GATEWAY",
    "CLAUDE_CODE_DISABLE_REFUSAL_FALLBACK", "API_TIMEOUT_MS",
};

// Below the roaming application-data folder.
inline constexpr const wchar_t* ExtensionStorageFolders[] = {
    L"\\Code\\User\\globalStorage\\anthropic.claude-code",
    L"\\Cursor\\User\\globalStorage\\anthropic.claude-code",
    L"\\Code - Insiders\\User\\globalStorage\\anthropic.claude-code",
    L"\\Antigravity\\User\\globalStorage\\anthropic.claude-code",
    L"\\VSCodium\\User\\globalStorage\\anthropic.claude-code",
    L"\\Windsurf\\User\\globalStorage\\anthropic.claude-code",
};

enum class ClaudeCodeWrite {
    Written,
    // The settings hold names that repeat or differ only in case; they were
    // left as they are.
    Refused,
    Failed,
};

ClaudeCodeWrite ApplyClaudeCodeSettings(const WString& key, bool clearExtensionStorage);
void RemoveExtensionStorage();
// Runs the clean-up script; false while the settings may still hold a
// gateway entry (the file could not be read or written, or its env is not
// an object) or when the script did not run to its end.
bool CleanClaudeCodeSettings();

// %USERPROFILE%\.claude\settings.json, as the scripts find it.
WString ClaudeCodeSettingsPath();
// The first backup of the settings (settings.json.bak1, ...) whose text
// names one of GatewayEnvNames in any case; empty when none does.
WString FindSettingsBackupWithGatewayNames();
