#include "host/script_runner.h"

#include "host/handles.h"

#include <windows.h>

#include <algorithm>

namespace {

// Opens the script the way PowerShell does (read, sharing read only), so
// that while the handle lives nobody can change or delete the file, and
// checks that it still holds what was written.
FileHandle HoldScript(const WString& path, std::string_view script) {
    FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file.Valid()) return file;
    Utf8String bytes(script.size() + 1, '\0');
    DWORD read = 0;
    if (!ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
        std::string_view(bytes.data(), read) != script) {
        return FileHandle();
    }
    return file;
}

// How long an ended process may take to go.
constexpr unsigned long ProcessEndWaitMs = 5000;

void SetVariables(std::initializer_list<ScriptVariable> variables, bool set) {
    for (const ScriptVariable& variable : variables) {
        SetEnvironmentVariableW(variable.name, set ? variable.value.c_str() : nullptr);
    }
}

}  // namespace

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

namespace {

// Handles what may be handled while waiting: paint and, with a stop, the
// window's input. False when the quit message came: it goes back for the
// message loop, and nothing more is waited for.
bool HandleWaitingMessages(const WaitStop& stop) {
    // Peeking also delivers what other threads send; without a stop, input
    // stays queued.
    const UINT first = stop.deliver ? 0 : WM_PAINT;
    const UINT last = stop.deliver ? 0 : WM_PAINT;
    MSG message;
    for (int i = 0; i < 32 && PeekMessageW(&message, nullptr, first, last, PM_REMOVE); ++i) {
        // The quit message comes whatever the range.
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        if (stop.deliver) {
            stop.deliver(message);
        } else {
            DispatchMessageW(&message);
        }
    }
    return true;
}

}  // namespace

bool WaitResponsively(HANDLE handle, unsigned long waitMs, const WaitStop& stop) {
    HANDLE handles[2] = {};
    DWORD count = 0;
    if (handle) handles[count++] = handle;
    if (stop.stopEvent) handles[count++] = stop.stopEvent;
    const DWORD wakeFor = QS_PAINT | QS_SENDMESSAGE | (stop.deliver ? QS_ALLINPUT : 0);
    const ULONGLONG deadline = GetTickCount64() + waitMs;
    for (ULONGLONG now = GetTickCount64(); now < deadline; now = GetTickCount64()) {
        // Short slices: a thread that looks at its queue at least this often
        // is not taken for hung.
        const DWORD slice = static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 200));
        const DWORD woke = MsgWaitForMultipleObjects(count, count ? handles : nullptr, FALSE, slice, wakeFor);
        if (woke < WAIT_OBJECT_0 + count) return handles[woke - WAIT_OBJECT_0] != stop.stopEvent;
        if (!HandleWaitingMessages(stop)) return true;
    }
    return true;
}

namespace {

// Starts commandLine hidden with the inherited environment and waits up to
// waitMs for it; one still running then is ended with everything it
// started. Fills exitCode (STILL_ACTIVE when it outlived the wait,
// ScriptStopped when the user stopped the wait, 1 when unreadable) if it
// started.
bool RunHiddenProcess(const WString& commandLine, unsigned long waitMs, const WaitStop& stop, int& exitCode) {
    // The child and all it starts share one job, so that what outlives the
    // wait can be ended as a whole.
    KernelHandle job(CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job.Valid()) SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);

    WString writable = commandLine;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr,
                        nullptr, &startup, &process)) {
        return false;
    }
    // Declared in this order so that the process handle closes first.
    KernelHandle threadHandle(process.hThread);
    KernelHandle processHandle(process.hProcess);
    const bool inJob = job.Valid() && AssignProcessToJobObject(job.Get(), processHandle.Get());
    ResumeThread(threadHandle.Get());

    const bool waited = WaitResponsively(processHandle.Get(), waitMs, stop);
    DWORD code = 1;
    GetExitCodeProcess(processHandle.Get(), &code);
    exitCode = waited ? static_cast<int>(code) : ScriptStopped;
    if (code == STILL_ACTIVE) {
        // Left running, it would edit the same files as the next action.
        if (inJob) {
            TerminateJobObject(job.Get(), 1);
        } else {
            TerminateProcess(processHandle.Get(), 1);
        }
        WaitForSingleObject(processHandle.Get(), ProcessEndWaitMs);
    }
    return true;
}

}  // namespace

int RunScript(std::string_view script, std::initializer_list<ScriptVariable> variables, const WaitStop& stop) {
    const WString folder = TempFolder();
    // A name no other program can guess, so none can plant or swap the
    // file before it runs.
    const WString name = UnguessableName();
    if (folder.empty() || name.empty()) return ScriptNotRun;
    const WString path = folder + L"twk_" + name + L".ps1";
    if (!WriteNewFile(path, script)) return ScriptNotRun;

    int exitCode = ScriptNotRun;
    if (FileHandle held = HoldScript(path, script); held.Valid()) {
        SetVariables(variables, true);
        RunHiddenProcess(ScriptCommandLine(path), ScriptWaitMs, stop, exitCode);
        SetVariables(variables, false);
    }
    DeleteFileW(path.c_str());
    return exitCode;
}
