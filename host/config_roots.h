#pragma once
// Claude Desktop configuration roots and developer-settings paths, found
// afresh on every call.
#include "host/text_files.h"

#include <array>
#include <vector>

using RootList = std::vector<WString>;

struct DeveloperSettingsPaths {
    static constexpr int Capacity = 32;
    std::array<WString, Capacity> paths;
    int count = 0;
};

// Shell folders, asked once per process; empty when the shell cannot supply
// them.
WString LocalAppDataFolder();
WString RoamingAppDataFolder();
WString ProgramFilesFolder();
WString ProgramDataFolder();

// Full paths of the package folders below the local application-data
// folder local that match pattern.
std::vector<WString> FindPackageFolders(const WString& local, const WString& pattern);

// Package folders below local\Packages whose names start with one of the
// Claude package prefixes: those of the first prefix, then of the second.
std::vector<WString> FindClaudePackageFolders(const WString& local);

// No roots at all when the shell gives no local application-data folder.
void FindConfigRoots(RootList& roots);
void AddUnique(RootList& roots, const WString& candidate);

// Appends while fewer than Capacity entries are present; drops otherwise.
void AddDeveloperSettingsPath(DeveloperSettingsPaths& list, const WString& path);
void AddPackageDeveloperSettingsPaths(DeveloperSettingsPaths& list, const WString& local, const WString& pattern);
