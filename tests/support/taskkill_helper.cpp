// Test stand-in for taskkill.exe (Wine's own rejects /T). Appends its command
// line to taskkill_commands.txt in the TWK_TEST_LOG folder and ends every
// process whose image name matches /IM, as /F does.
#include "host/handles.h"
#include "host/text_files.h"

#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

namespace {

WString ImageName() {
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    WString name;
    for (int i = 1; i + 1 < count; ++i) {
        if (lstrcmpiW(args[i], L"/IM") == 0) name = args[i + 1];
    }
    LocalFree(args);
    return name;
}

int EndProcesses(const WString& name) {
    KernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    int ended = 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
        if (lstrcmpiW(entry.szExeFile, name.c_str()) != 0) continue;
        KernelHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID));
        if (process.Valid() && TerminateProcess(process.Get(), 1)) {
            WaitForSingleObject(process.Get(), 5000);
            ++ended;
        }
    }
    return ended;
}

}  // namespace

int main() {
    wchar_t log[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"TWK_TEST_LOG", log, MAX_PATH) > 0) {
        const WString record = WString(log) + L"\\taskkill_commands.txt";
        WriteUtf8File(record, ReadUtf8File(record) + WideToUtf8(GetCommandLineW()) + "\n");
    }
    const WString name = ImageName();
    return !name.empty() && EndProcesses(name) > 0 ? 0 : 128;
}
