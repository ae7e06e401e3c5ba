#pragma once
// The Apply button: checks the typed key and writes the gateway
// configuration for Claude Desktop and Claude Code.
#include "engine/user_dialog.h"
#include "host/config_roots.h"

#include <optional>
#include <string_view>
#include <vector>

// Longest wait for the ended Claude Desktop processes to go.
inline constexpr unsigned long ProcessExitWaitMs = 1500;

// typed: the key field's text as it stands. Tells one answer.
void RunApply(UserDialog& dialog, const WString& typed);

// Steps of the Apply, in the order it takes them.
// Deletes what a stopped write of an earlier Apply left beside the files
// it writes (they may hold a key); those that could not be deleted.
std::vector<WString> RemoveStaleSwapFilesOfApply(const RootList& roots);
// Whether an earlier Apply got to its end in some root: it wrote the state
// file last.
bool AnyRootCompleted(const RootList& roots);
// Ends each running Claude Desktop process, and only it, then waits until
// they have gone (at most ProcessExitWaitMs). Returns how many it ended.
int StopClaudeDesktop();
// Empty when the shell gives no application-data folders.
DeveloperSettingsPaths CollectDeveloperSettingsPaths();
// A developer-settings file or library index that could not be read is
// kept as a backup first; its path is added to backups.
// Each file that changes gets a record beside it of what it was.
void WriteDeveloperSettings(const DeveloperSettingsPaths& list, std::vector<WString>& backups);
// Reset's part: allowDevTools given back by each record, while still ours.
void RestoreDeveloperSettings(const DeveloperSettingsPaths& list, std::vector<WString>& backups);
// A root that received the profile and the library index, and what its
// state file is to keep: the profile applied before ours, escaped.
struct WrittenRoot {
    WString root;
    Utf8String previousAppliedId;
};
// Nothing when the root could not be written; a library index that another
// program holds is added to held, and nothing is written there.
std::optional<WrittenRoot> WriteRootFiles(const WString& root, std::string_view profile, std::vector<WString>& backups,
                                          std::vector<WString>& held);
