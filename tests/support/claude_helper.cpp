// Test stand-in for Claude Desktop. Records that it ran by appending its own
// path to launched.txt in the TWK_TEST_LOG folder; with --stay it keeps
// running (for at most two minutes) so that a test can see it ended.
#include "host/text_files.h"

#include <windows.h>

#include <cwchar>

int main() {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    wchar_t log[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"TWK_TEST_LOG", log, MAX_PATH) > 0) {
        const WString record = WString(log) + L"\\launched.txt";
        WriteUtf8File(record, ReadUtf8File(record) + WideToUtf8(self) + "\n");
    }
    if (std::wcsstr(GetCommandLineW(), L"--stay")) Sleep(120000);
    return 0;
}
