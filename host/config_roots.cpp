#include "host/config_roots.h"

#include "host/claude_desktop.h"
#include "host/handles.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>

namespace {

WString ShellFolder(int csidl) {
    wchar_t buffer[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, 0, buffer))) return {};
    return buffer;
}

}  // namespace

WString LocalAppDataFolder() { return ShellFolder(CSIDL_LOCAL_APPDATA); }

WString RoamingAppDataFolder() { return ShellFolder(CSIDL_APPDATA); }

std::vector<WString> FindFolderNames(const WString& searchPath) {
    std::vector<WString> names;
    WIN32_FIND_DATAW entry{};
    FindHandle search(FindFirstFileW(searchPath.c_str(), &entry));
    if (!search.Valid()) return names;
    do {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) names.emplace_back(entry.cFileName);
    } while (FindNextFileW(search.Get(), &entry));
    return names;
}

std::vector<WString> FindPackageFolders(const WString& local, const WString& pattern) {
    std::vector<WString> folders;
    for (const WString& name : FindFolderNames(local + PackagesPiece + pattern)) {
        folders.push_back(local + PackagesPiece + name);
    }
    return folders;
}

void FindConfigRoots(RootList& roots) {
    const WString local = LocalAppDataFolder();
    AddUnique(roots, local + ClassicRootPiece);
    for (const wchar_t* pattern : ClaudePackagePatterns) AddPackageRoots(roots, local, pattern);
}

void AddPackageRoots(RootList& roots, const WString& local, const WString& pattern) {
    for (const WString& folder : FindPackageFolders(local, pattern)) {
        AddUnique(roots, folder + PackageLocalCacheRootPiece);
        AddUnique(roots, folder + PackageLocalStateRootPiece);
    }
}

void AddUnique(RootList& roots, const WString& candidate) {
    if (candidate.empty() || std::find(roots.begin(), roots.end(), candidate) != roots.end()) return;
    roots.push_back(candidate);
}

void AddDeveloperSettingsPath(DeveloperSettingsPaths& list, const WString& path) {
    if (list.count < DeveloperSettingsPaths::Capacity) list.paths[list.count++] = path;
}

void AddPackageDeveloperSettingsPaths(DeveloperSettingsPaths& list, const WString& local, const WString& pattern) {
    for (const WString& folder : FindPackageFolders(local, pattern)) {
        for (const wchar_t* piece : {PackageRoamingClaudePiece, PackageLocalCacheRootPiece, PackageLocalStateRootPiece}) {
            AddDeveloperSettingsPath(list, folder + piece + DeveloperSettingsFilePiece);
        }
    }
}
