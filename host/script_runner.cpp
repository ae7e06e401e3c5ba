#include "host/script_runner.h"

#include "host/handles.h"

#include <windows.h>

WString SystemProgramPath(const WString& relativePath) {
    wchar_t buffer[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return relativePath;
    return WString(buffer, length) + L"\\" + relativePath;
}

WString ScriptCommandLine(const WString& scriptPath) {
    return L"\"" + SystemProgramPath(L"WindowsPowerShell\\v1.0\\powershell.exe") +
           L"\" -NoProfile -ExecutionPolicy Bypass -WindowStyle Hidden -File \"" + scriptPath + L"\"";
}

bool RunHiddenProcess(const WString& commandLine, unsigned long waitMs, int& exitCode) {
    WString writable = commandLine;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &process)) {
        return false;
    }
    // Declared in this order so that the process handle closes first.
    KernelHandle threadHandle(process.hThread);
    KernelHandle processHandle(process.hProcess);
    WaitForSingleObject(processHandle.Get(), waitMs);
    DWORD code = 1;
    GetExitCodeProcess(processHandle.Get(), &code);
    exitCode = static_cast<int>(code);
    return true;
}

int RunScript(std::string_view script) {
    const WString folder = TempFolder();
    if (folder.empty()) return ScriptNotRun;
    const WString path = folder + ScriptFileName;
    if (!WriteUtf8File(path, script)) return ScriptNotRun;

    int exitCode = ScriptNotRun;
    RunHiddenProcess(ScriptCommandLine(path), ScriptWaitMs, exitCode);
    DeleteFileW(path.c_str());
    return exitCode;
}
