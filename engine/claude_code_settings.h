#pragma once
// Points Claude Code at the gateway through its settings file, and removes
// its extension storage in the editors that carry it.
#include "engine/user_dialog.h"
#include "host/text_files.h"

#include <string_view>
#include <vector>

inline constexpr std::string_view GatewayModelId = "velm/deepseek-v4.1-flash";

// The env names Apply sets, and ANTHROPIC_API_KEY, which it removes: the
// names that managed settings may decide instead.
inline constexpr std::string_view GatewayEnvNames[] = {
    "ANTHROPIC_AUTH_TOKEN", "ANTHROPIC_API_KEY", "ANTHROPIC_BASE_URL", "ANTHROPIC_MODEL",
    "ANTHROPIC_DEFAULT_OPUS_MODEL", "ANTHROPIC_DEFAULT_SONNET_MODEL", "ANTHROPIC_DEFAULT_HAIKU_MODEL",
    "ANTHROPIC_SMALL_FAST_MODEL", "CLAUDE_CODE_ENABLE_GATEWAY_MODEL_DISCOVERY", "CLAUDE_CODE_USE_GATEWAY",
    "CLAUDE_CODE_DISABLE_REFUSAL_FALLBACK", "API_TIMEOUT_MS", "CLAUDE_CODE_MAX_CONTEXT_TOKENS",
};

// The context window of a model that its maker publishes for its family;
// 0 for a model of no family known here.
unsigned long long PublishedContextWindow(std::string_view model);

// The editors that carry Claude Code's extension, by their own names, and
// where each keeps its storage below the roaming application-data folder.
inline constexpr const wchar_t* ExtensionStorageEditors[] = {
    L"VS Code", L"Cursor", L"VS Code Insiders", L"Antigravity", L"VSCodium", L"Windsurf",
};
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
    // Another program kept changing the settings while they were written:
    // its changes stand, ours were not written.
    ChangedMeanwhile,
    Failed,
};

struct ClaudeCodeWriteResult {
    ClaudeCodeWrite outcome = ClaudeCodeWrite::Failed;
    // Where an unreadable settings file was kept before it was replaced.
    WString settingsBackup;
    // Where an unreadable record of the user's values was kept before a new
    // one was started.
    WString recordBackup;
    // Claude Code's state file still holds a stored API key that could not
    // be removed (an encoding that is not edited, or text that is no JSON).
    bool storedKeyLeft = false;
    // The editors' extension storage that the Recycle Bin could not take:
    // left where it was; and the editors whose storage it took.
    std::vector<WString> storageLeft;
    std::vector<WString> editorsMoved;
};

// Writes the gateway entries in place: every other byte of the settings
// stays as the user wrote it. On a first Apply (clearExtensionStorage) the
// editors' extension storage goes to the Recycle Bin once they are written.
// proxy: an HTTPS_PROXY the user took for Claude Code, written as ours; with
// none, one that an earlier Apply wrote stays while it is unchanged.
// contextWindow: the model's window as the gateway reports it; 0 for none,
// and then the one its maker publishes. Claude Code, which does not know the
// gateway's model, takes it from CLAUDE_CODE_MAX_CONTEXT_TOKENS.
ClaudeCodeWriteResult ApplyClaudeCodeSettings(const WString& key, bool clearExtensionStorage,
                                              const WString& proxy = {}, unsigned long long contextWindow = 0);
// Moves the editors' extension storage to the Recycle Bin: the editors
// whose storage went, and the folders the bin could not take, left where
// they are.
struct StorageMoved {
    std::vector<WString> editors;
    std::vector<WString> left;
};
StorageMoved RemoveExtensionStorage();
// The editors whose extension storage stands, which a first Apply moves.
std::vector<WString> EditorsWithExtensionStorage();

enum class ClaudeCodeClean {
    // No value of ours is left; the user's own values are back.
    Clean,
    // A value of ours is left: the file could not be written, or the
    // clean-up did not run to its end.
    ValuesLeft,
    // Names that repeat or differ only in case: the file was left as it is.
    Refused,
    // The record of the user's values could not be read, or is too large:
    // only values recognisably ours were removed, and the record stays.
    RecordUnreadable,
    // The settings could not be read or edited: left as they are, with the
    // record.
    SettingsUnreadable,
};
// desktopTokens: fingerprints (SHA-256) of the keys Claude Desktop's files
// held, which tell our token from the user's where no record says. With
// ValuesLeft, left gets each file that still holds values of ours.
ClaudeCodeClean CleanClaudeCodeSettings(const std::vector<Utf8String>& desktopTokens = {},
                                        std::vector<LeftBehind>* left = nullptr);

// New files beside Claude Code's that a stopped write left, key and all,
// deleted; those that could not be.
std::vector<WString> RemoveStaleClaudeCodeSwapFiles();

// %USERPROFILE%\.claude\settings.json, as Claude Code finds it.
WString ClaudeCodeSettingsPath();
// The record of what Apply did to each gateway name, beside the settings.
WString ClaudeCodeRecordPath();
// Fingerprints (SHA-256) of the tokens the record says Apply wrote; read
// before the clean-up deletes the record.
std::vector<Utf8String> RecordedTokenFingerprints();
// The first of our own settings backups (settings.json.bak1, ...) that
// holds a value of ours: the gateway address, or a token whose fingerprint
// is one of tokens. Empty when none does.
WString FindSettingsBackupHoldingOurValues(const std::vector<Utf8String>& tokens);
