// Test stand-in for Claude Desktop. Records that it ran by appending its own
// path to launched.txt in the TWK_TEST_LOG folder, and the script variables
// it inherited to inherited.txt; with --stay it keeps running (for at most
// two minutes) so that a test can see it ended.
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
    if (std::wcsstr(GetCommandLineW(), L"--stay")) Sleep(120000);
    return 0;
}
