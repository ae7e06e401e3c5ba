// Test stand-in for powershell.exe inside the Wine prefix: runs Linux pwsh on
// the same script file, handing on every TWK_* variable and USERPROFILE as
// a Linux path, and returns pwsh's exit code. Never ships.
//
// With TWK_TEST_LOG set to a folder, it also appends its command line to
// powershell_commands.txt there and keeps a copy of the script it ran.
#include "host/handles.h"
#include "host/text_files.h"
#include "support/test_support.h"
#include "support/wine_unix.h"

#include <windows.h>

#include <vector>

namespace {

std::vector<Utf8String> TwkVariables() {
    std::vector<Utf8String> assignments;
    LPWCH block = GetEnvironmentStringsW();
    for (LPWCH entry = block; *entry; entry += lstrlenW(entry) + 1) {
        if (_wcsnicmp(entry, L"TWK_", 4) == 0) assignments.push_back(WideToUtf8(entry));
    }
    FreeEnvironmentStringsW(block);
    return assignments;
}

void LogRun(const WString& script) {
    RecordLine(L"powershell_commands.txt", WideToUtf8(GetCommandLineW()));
    const WString log = EnvironmentValue(L"TWK_TEST_LOG");
    if (!log.empty()) CopyFileW(script.c_str(), (log + L"\\last_script.ps1").c_str(), FALSE);
}

}  // namespace

int main() {
    const WString script = ArgumentAfter(L"-File");
    LogRun(script);
    // Windows PowerShell opens the script for reading and shares reading
    // only; Linux ignores share modes, so the bridge opens it that way here.
    FileHandle held(CreateFileW(script.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!held.Valid()) return 121;
    const Utf8String pwsh = WideToUtf8(EnvironmentValue(L"TWK_PWSH"));
    if (pwsh.empty() || script.empty()) return 120;

    // pwsh dies with the bridge, as PowerShell dies with its job on Windows.
    std::vector<Utf8String> words = {"/usr/bin/setpriv", "--pdeathsig", "KILL", "/usr/bin/env"};
    for (const Utf8String& assignment : TwkVariables()) words.push_back(assignment);
    words.push_back("USERPROFILE=" + UnixPath(EnvironmentValue(L"USERPROFILE")));
    words.insert(words.end(), {pwsh, "-NoProfile", "-NonInteractive", "-File", UnixPath(script)});
    return RunUnixProgram(words);
}
