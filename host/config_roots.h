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

// Shell folders; empty when the shell cannot supply them.
WString LocalAppDataFolder();
WString RoamingAppDataFolder();

// Names of the directories that match a FindFirstFileW search path, in the
// order the file system reports them; plain files are skipped.
std::vector<WString> FindFolderNames(const WString& searchPath);

// Full paths of the package folders below the local application-data
// folder local that match pattern.
std::vector<WString> FindPackageFolders(const WString& local, const WString& pattern);

// Asks the shell for the local application-data folder once per call.
void FindConfigRoots(RootList& roots);
void AddPackageRoots(RootList& roots, const WString& local, const WString& pattern);
void AddUnique(RootList& roots, const WString& candidate);

// Appends while fewer than Capacity entries are present; drops otherwise.
void AddDeveloperSettingsPath(DeveloperSettingsPaths& list, const WString& path);
void AddPackageDeveloperSettingsPaths(DeveloperSettingsPaths& list, const WString& local, const WString& pattern);
