// Test stand-in for taskkill.exe (Wine's own rejects /T). Appends its command
// line to taskkill_commands.txt in the TWK_TEST_LOG folder and ends the
// process that /PID names, with its children for /T, as /F does.
#include "host/handles.h"
#include "host/text_files.h"
#include "support/test_support.h"

#include <windows.h>
#include <tlhelp32.h>

#include <cwchar>
#include <vector>

namespace {

std::vector<DWORD> ChildrenOf(DWORD parent) {
    std::vector<DWORD> children;
    SnapshotHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
        if (entry.th32ParentProcessID == parent && entry.th32ProcessID != parent) children.push_back(entry.th32ProcessID);
    }
    return children;
}

bool EndProcess(DWORD id, bool tree) {
    if (tree) {
        for (DWORD child : ChildrenOf(id)) EndProcess(child, true);
    }
    KernelHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id));
    if (!process.Valid() || !TerminateProcess(process.Get(), 1)) return false;
    WaitForSingleObject(process.Get(), 5000);
    return true;
}

}  // namespace

int main() {
    RecordLine(L"taskkill_commands.txt", WideToUtf8(GetCommandLineW()));
    const WString id = ArgumentAfter(L"/PID");
    const bool tree = std::wcsstr(GetCommandLineW(), L" /T") != nullptr;
    return !id.empty() && EndProcess(std::wcstoul(id.c_str(), nullptr, 10), tree) ? 0 : 128;
}
