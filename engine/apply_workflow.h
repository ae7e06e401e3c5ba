#pragma once
// The Apply button: checks the typed key and writes the gateway
// configuration for Claude Desktop and Claude Code.
#include "host/config_roots.h"

// Longest wait for the ended Claude Desktop processes to go.
inline constexpr unsigned long ProcessExitWaitMs = 1500;

void RunApply();

// Steps of the Apply, in the order it takes them.
bool AnyRootHasGatewayProfile(const RootList& roots);
// Ends each running Claude Desktop process, and only it, then waits until
// they have gone (at most ProcessExitWaitMs). Returns how many it ended.
int StopClaudeDesktop();
// Empty when the shell gives no application-data folders.
DeveloperSettingsPaths CollectDeveloperSettingsPaths();
void WriteDeveloperSettings(const DeveloperSettingsPaths& list);
// True when the root received both the profile and the library index.
bool WriteRootFiles(const WString& root, std::string_view profile, std::string_view meta, std::string_view state);
