#include "host/desktop_launcher.h"

#include "host/claude_desktop.h"
#include "host/config_roots.h"
#include "ui/text_catalogue.h"

#include <windows.h>
#include <shellapi.h>

#include <initializer_list>

namespace {

void ChooseIfGreater(WString& choice, const WString& candidate) {
    if (PathExists(candidate) && (choice.empty() || IsGreaterPath(candidate, choice))) choice = candidate;
}

WString FindVersionedExe(const WString& local) {
    const WString folder = local + L"\\AnthropicClaude";
    if (!PathExists(folder)) return {};
    WString choice;
    for (const WString& name : FindFolderNames(folder + L"\\app-*")) {
        ChooseIfGreater(choice, folder + L"\\" + name + L"\\claude.exe");
    }
    return choice;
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

}  // namespace

bool IsGreaterPath(const WString& candidate, const WString& choice) { return candidate.compare(choice) > 0; }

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
    for (const WString& fixed : {local + L"\\Programs\\Claude\\Claude.exe", WString(L"C:\\Program Files\\Claude\\Claude.exe"),
                                 WString(L"C:\\Program Files (x86)\\Claude\\Claude.exe"),
                                 local + L"\\Microsoft\\WindowsApps\\Claude.exe"}) {
        if (PathExists(fixed)) return fixed;
    }
    for (const wchar_t* pattern : ClaudePackagePatterns) {
        if (WString packaged = FindPackagedDesktopExe(pattern, local); !packaged.empty()) return packaged;
    }
    return {};
}

bool LaunchDesktop() {
    const WString exe = FindDesktopExe();
    if (!exe.empty() && StartExe(exe)) return true;
    return ShellOpens(ClaudeProtocol) || ShellOpens(ClaudeBareName);
}

void OpenDesktop() {
    if (LaunchDesktop()) return;
    ShowMessage("no_claude", "fail", MB_OK | MB_ICONWARNING);
}
