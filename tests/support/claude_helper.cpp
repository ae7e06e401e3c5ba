// Test stand-in for Claude Desktop. Records that it ran by appending its own
// path to launched.txt in the TWK_TEST_LOG folder, and the TWK_ variables
// it inherited to inherited.txt; with --stay it keeps running (for at most
// two minutes) so that a test can see it ended. With --spawn PROGRAM it first
// starts PROGRAM --stay, as Claude Desktop starts an editor or a browser.
#include "host/text_files.h"
#include "support/test_support.h"

#include <windows.h>

#include <cwchar>

int main() {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    RecordLine(L"launched.txt", WideToUtf8(self));
    Utf8String inherited = "inherited:";
    for (const wchar_t* name : {L"TWK_APIKEY", L"TWK_BASE_URL", L"TWK_MODEL"}) {
        if (!EnvironmentValue(name).empty()) inherited.append(" ").append(WideToUtf8(name));
    }
    RecordLine(L"inherited.txt", inherited);
    if (WString child = ArgumentAfter(L"--spawn"); !child.empty()) {
        WString commandLine = L"\"" + child + L"\" --stay";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
            CloseHandle(started.hThread);
            CloseHandle(started.hProcess);
        }
    }
    if (std::wcsstr(GetCommandLineW(), L"--stay")) Sleep(120000);
    return 0;
}
