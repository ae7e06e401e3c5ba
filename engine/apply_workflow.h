#pragma once
// The Apply button: checks the typed key and writes the gateway
// configuration for Claude Desktop and Claude Code.
#include "host/config_roots.h"

inline constexpr unsigned long TaskkillWaitMs = 8000;
inline constexpr unsigned long PauseAfterTaskkillMs = 1500;

void RunApply();

// Steps of the Apply, in the order it takes them.
bool AnyRootHasGatewayProfile(const RootList& roots);
// Ends each running Claude Desktop process with its children, by id.
void StopClaudeDesktop();
DeveloperSettingsPaths CollectDeveloperSettingsPaths();
void WriteDeveloperSettings(const DeveloperSettingsPaths& list);
// True when the root received both the profile and the library index.
bool WriteRootFiles(const WString& root, std::string_view profile, std::string_view meta, std::string_view state);
