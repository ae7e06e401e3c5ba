// Test stand-in for taskkill.exe (Wine's own rejects /T). Appends its command
// line to taskkill_commands.txt in the TWK_TEST_LOG folder and ends every
// process whose image name matches /IM, as /F does.
#include "host/handles.h"
#include "host/text_files.h"
#include "support/test_support.h"

#include <windows.h>
#include <tlhelp32.h>

namespace {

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
    RecordLine(L"taskkill_commands.txt", WideToUtf8(GetCommandLineW()));
    const WString name = ArgumentAfter(L"/IM");
    return !name.empty() && EndProcesses(name) > 0 ? 0 : 128;
}
