#include "host/config_roots.h"

#include "host/claude_desktop.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>

namespace {

WString ShellFolder(int csidl) {
    wchar_t buffer[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, 0, buffer))) return {};
    return buffer;
}

// Asked once per process: the shell's answer costs more than the rest of a
// status refresh, and the folders do not move while the program runs.
template <int Csidl>
WString CachedShellFolder() {
    static const WString folder = ShellFolder(Csidl);
    return folder;
}

}  // namespace

WString LocalAppDataFolder() { return CachedShellFolder<CSIDL_LOCAL_APPDATA>(); }

WString RoamingAppDataFolder() { return CachedShellFolder<CSIDL_APPDATA>(); }

WString ProgramFilesFolder() { return CachedShellFolder<CSIDL_PROGRAM_FILES>(); }

WString ProgramDataFolder() { return CachedShellFolder<CSIDL_COMMON_APPDATA>(); }

std::vector<WString> FindPackageFolders(const WString& local, const WString& pattern) {
    std::vector<WString> folders;
    for (const WString& name : FindFolderNames(local + PackagesPiece + pattern)) {
        folders.push_back(local + PackagesPiece + name);
    }
    return folders;
}

std::vector<WString> FindClaudePackageFolders(const WString& local) {
    // One look at the folder for both kinds: each search costs as much as
    // the rest of a status refresh.
    const std::vector<WString> names = FindFolderNames(local + PackagesPiece + L"*");
    std::vector<WString> folders;
    for (const wchar_t* prefix : ClaudePackagePrefixes) {
        for (const WString& name : names) {
            if (StartsWithIgnoringCase(name, prefix)) folders.push_back(local + PackagesPiece + name);
        }
    }
    return folders;
}

void FindConfigRoots(RootList& roots) {
    const WString local = LocalAppDataFolder();
    // Without the folder the paths would start at the drive's root, where
    // every user of the machine could read the key.
    if (local.empty()) return;
    AddUnique(roots, local + ClassicRootPiece);
    for (const WString& folder : FindClaudePackageFolders(local)) {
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
