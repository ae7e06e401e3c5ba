#include "host/desktop_launcher.h"

#include "host/claude_desktop.h"
#include "host/config_roots.h"
#include "host/handles.h"
#include "ui/text_catalogue.h"

#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cwctype>
#include <optional>

namespace {

using Version = std::vector<unsigned long long>;

// The numbers of "app-1.0.10"; nothing for a name that is not a version.
std::optional<Version> AppFolderVersion(const WString& name) {
    const WString prefix = L"app-";
    if (name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    Version version;
    size_t at = prefix.size();
    for (;;) {
        const size_t end = std::min(name.find(L'.', at), name.size());
        if (end == at || end - at > 18) return std::nullopt;
        unsigned long long part = 0;
        for (size_t i = at; i < end; ++i) {
            if (!std::iswdigit(name[i])) return std::nullopt;
            part = part * 10 + (name[i] - L'0');
        }
        version.push_back(part);
        if (end == name.size()) return version;
        at = end + 1;
    }
}

bool SameTextIgnoringCase(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() && CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                                        static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

bool StartsWithIgnoringCase(std::wstring_view text, std::wstring_view prefix) {
    return text.size() >= prefix.size() && SameTextIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// Whether a folder of path is a package folder of Claude Desktop: its name
// starts with a package prefix and its parent is a packages folder.
bool IsInClaudePackage(std::wstring_view path) {
    std::wstring_view parent;
    for (size_t start = 0; start < path.size();) {
        const size_t end = std::min(path.find(L'\\', start), path.size());
        const std::wstring_view folder = path.substr(start, end - start);
        for (const wchar_t* packages : PackageParentFolders) {
            if (!SameTextIgnoringCase(parent, packages)) continue;
            for (const wchar_t* prefix : ClaudePackagePrefixes) {
                if (StartsWithIgnoringCase(folder, prefix)) return true;
            }
        }
        parent = folder;
        start = end + 1;
    }
    return false;
}

// The folders of the unversioned installs, in the order they are searched.
std::vector<WString> FixedInstallFolders(const WString& local) {
    std::vector<WString> folders = {local + PerUserInstallPiece};
    folders.insert(folders.end(), std::begin(MachineInstallFolders), std::end(MachineInstallFolders));
    return folders;
}

bool IsInInstallFolder(const WString& image) {
    const WString local = LocalAppDataFolder();
    std::vector<WString> folders = FixedInstallFolders(local);
    folders.push_back(local + VersionedInstallPiece);
    for (const WString& folder : folders) {
        if (StartsWithIgnoringCase(image, folder + L"\\")) return true;
    }
    return IsInClaudePackage(ParentFolder(image));
}

void ChooseIfGreater(WString& choice, const WString& candidate) {
    if (PathExists(candidate) && (choice.empty() || IsGreaterPath(candidate, choice))) choice = candidate;
}

WString FindVersionedExe(const WString& local) {
    const WString folder = local + VersionedInstallPiece;
    if (!PathExists(folder)) return {};
    WString chosenName;
    for (const WString& name : FindFolderNames(folder + L"\\app-*")) {
        if (!PathExists(folder + L"\\" + name + L"\\claude.exe")) continue;
        if (chosenName.empty() || IsNewerAppFolder(name, chosenName)) chosenName = name;
    }
    return chosenName.empty() ? WString() : folder + L"\\" + chosenName + L"\\claude.exe";
}

bool ShellOpens(const wchar_t* file) {
    const auto result = ShellExecuteW(nullptr, L"open", file, nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

bool StartExe(const WString& path) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.lpVerb = L"open";
    info.lpFile = path.c_str();
    info.nShow = SW_SHOWNORMAL;
    return ShellExecuteExW(&info);
}

WString ProcessImage(DWORD processId) {
    KernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process.Valid()) return {};
    WString image(32768, L'\0');
    DWORD size = static_cast<DWORD>(image.size());
    if (!QueryFullProcessImageNameW(process.Get(), 0, image.data(), &size)) return {};
    image.resize(size);
    return image;
}

}  // namespace

bool IsGreaterPath(const WString& candidate, const WString& choice) { return candidate.compare(choice) > 0; }

bool IsNewerAppFolder(const WString& candidate, const WString& choice) {
    const std::optional<Version> candidateVersion = AppFolderVersion(candidate);
    const std::optional<Version> choiceVersion = AppFolderVersion(choice);
    if (candidateVersion && choiceVersion) return *candidateVersion > *choiceVersion;
    if (candidateVersion || choiceVersion) return candidateVersion.has_value();
    return IsGreaterPath(candidate, choice);
}

WString FindPackagedDesktopExe(const WString& pattern, const WString& localAppData) {
    WString choice;
    const WString packages = localAppData + PackagesPiece;
    for (const WString& name : FindFolderNames(packages + pattern)) {
        ChooseIfGreater(choice, packages + name + L"\\Claude.exe");
        ChooseIfGreater(choice, packages + name + L"\\LocalCache\\Local\\AnthropicClaude\\claude.exe");
    }
    return choice;
}

WString FindDesktopExe() {
    const WString local = LocalAppDataFolder();
    if (WString versioned = FindVersionedExe(local); !versioned.empty()) return versioned;
    for (const WString& folder : FixedInstallFolders(local)) {
        if (PathExists(folder + L"\\Claude.exe")) return folder + L"\\Claude.exe";
    }
    if (PathExists(local + AppAliasPiece)) return local + AppAliasPiece;
    for (const wchar_t* pattern : ClaudePackagePatterns) {
        if (WString packaged = FindPackagedDesktopExe(pattern, local); !packaged.empty()) return packaged;
    }
    return {};
}

// Claude Code's native client is one self-contained claude.exe, by default in
// %USERPROFILE%\.local\bin. Claude Desktop is an Electron build, so the
// folder of its claude.exe holds resources\app.asar, and it is installed
// only where the launcher looks for it or in a Claude package folder. Both
// must hold: neither an Electron program elsewhere nor a lone claude.exe in
// an install folder is ended.
bool IsClaudeDesktopImage(const WString& image) {
    const WString folder = ParentFolder(image);
    return !folder.empty() && SameTextIgnoringCase(std::wstring_view(image).substr(folder.size() + 1), ClaudeImageName) &&
           PathExists(folder + ElectronAppArchivePiece) && IsInInstallFolder(image);
}

std::vector<DWORD> FindClaudeDesktopProcesses() {
    std::vector<DWORD> found;
    SnapshotHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.Valid()) return found;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
        if (!SameTextIgnoringCase(entry.szExeFile, ClaudeImageName)) continue;
        const WString image = ProcessImage(entry.th32ProcessID);
        if (!image.empty() && IsClaudeDesktopImage(image)) found.push_back(entry.th32ProcessID);
    }
    return found;
}

bool LaunchDesktop() {
    const WString exe = FindDesktopExe();
    if (!exe.empty() && StartExe(exe)) return true;
    // No bare "Claude": the shell would search the current folder and PATH,
    // where Claude Code's claude.exe or a stray download answers to it.
    return ShellOpens(ClaudeProtocol);
}

void OpenDesktop() {
    if (LaunchDesktop()) return;
    ShowMessage("no_claude", "fail", MB_OK | MB_ICONWARNING);
}
