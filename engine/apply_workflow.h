#pragma once
// The Apply button: checks the typed key and writes the gateway
// configuration for Claude Desktop and Claude Code.
#include "engine/user_dialog.h"
#include "host/config_roots.h"

#include <string_view>
#include <vector>

// Longest wait for the ended Claude Desktop processes to go.
inline constexpr unsigned long ProcessExitWaitMs = 1500;

// typed: the key field's text as it stands. Tells one answer.
void RunApply(UserDialog& dialog, const WString& typed);

// Steps of the Apply, in the order it takes them.
bool AnyRootHasGatewayProfile(const RootList& roots);
// Ends each running Claude Desktop process, and only it, then waits until
// they have gone (at most ProcessExitWaitMs). Returns how many it ended.
int StopClaudeDesktop();
// Empty when the shell gives no application-data folders.
DeveloperSettingsPaths CollectDeveloperSettingsPaths();
// A developer-settings file or library index that could not be read is
// kept as a backup first; its path is added to backups.
void WriteDeveloperSettings(const DeveloperSettingsPaths& list, std::vector<WString>& backups);
// True when the root received both the profile and the library index.
bool WriteRootFiles(const WString& root, std::string_view profile, std::string_view escapedKey,
                    std::vector<WString>& backups);
