#include "host/desktop_launcher.h"

#include "host/claude_desktop.h"
#include "host/config_roots.h"
#include "host/handles.h"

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

// Whether path lies in a package folder of Claude Desktop: one whose name
// starts with a package prefix, directly inside one of the system's two
// package folders. The same names anywhere else, such as a build folder,
// are no install.
bool IsInClaudePackage(const WString& path, const WString& local) {
    const WString programFiles = ProgramFilesFolder();
    const WString packageFolders[] = {local.empty() ? WString() : local + PackagesPiece,
                                      programFiles.empty() ? WString() : programFiles + WindowsAppsPiece};
    for (const WString& packages : packageFolders) {
        if (packages.empty() || !StartsWithIgnoringCase(path, packages)) continue;
        const std::wstring_view folder = std::wstring_view(path).substr(packages.size());
        for (const wchar_t* prefix : ClaudePackagePrefixes) {
            if (StartsWithIgnoringCase(folder, prefix)) return true;
        }
    }
    return false;
}

// The folders of the unversioned installs, in the order they are searched;
// without a local application-data folder only the machine-wide ones.
std::vector<WString> FixedInstallFolders(const WString& local) {
    std::vector<WString> folders;
    if (!local.empty()) folders.push_back(local + PerUserInstallPiece);
    folders.insert(folders.end(), std::begin(MachineInstallFolders), std::end(MachineInstallFolders));
    return folders;
}

bool IsInInstallFolder(const WString& image) {
    const WString local = LocalAppDataFolder();
    std::vector<WString> folders = FixedInstallFolders(local);
    if (!local.empty()) folders.push_back(local + VersionedInstallPiece);
    for (const WString& folder : folders) {
        if (StartsWithIgnoringCase(image, folder + L"\\")) return true;
    }
    return IsInClaudePackage(image, local);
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

WString ProcessImage(HANDLE process) {
    WString image(32768, L'\0');
    DWORD size = static_cast<DWORD>(image.size());
    if (!QueryFullProcessImageNameW(process, 0, image.data(), &size)) return {};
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
    if (!local.empty()) {
        if (WString versioned = FindVersionedExe(local); !versioned.empty()) return versioned;
    }
    // The machine-wide installs need no folder of the user's.
    for (const WString& folder : FixedInstallFolders(local)) {
        if (PathExists(folder + L"\\Claude.exe")) return folder + L"\\Claude.exe";
    }
    if (local.empty()) return {};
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

std::vector<KernelHandle> FindClaudeDesktopProcesses() {
    std::vector<KernelHandle> found;
    SnapshotHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.Valid()) return found;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
        if (!SameTextIgnoringCase(entry.szExeFile, ClaudeImageName)) continue;
        // The image is read through the handle that will end the process: an
        // id whose process is gone may name another one by then.
        KernelHandle process(
            OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
        if (!process.Valid()) continue;
        const WString image = ProcessImage(process.Get());
        if (!image.empty() && IsClaudeDesktopImage(image)) found.push_back(std::move(process));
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
