// Test stand-in for a Tarnwick whose window has closed but lingers hidden,
// as it does for seconds where no window manager confirms the close: it
// holds the single-instance lock and a hidden window of the program's class
// for the milliseconds its one argument names, then ends.
#include "ui/startup.h"
#include "ui/window_proc.h"

#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    const DWORD lingerMs = argc > 1 ? static_cast<DWORD>(std::wcstoul(argv[1], nullptr, 10)) : 1500;
    HANDLE lock = CreateMutexW(nullptr, FALSE, SingleInstanceMutexName);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = WindowClassName;
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, WindowClassName, WindowTitle, WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr,
                                  nullptr, windowClass.hInstance, nullptr);
    const ULONGLONG end = GetTickCount64() + lingerMs;
    while (GetTickCount64() < end) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        Sleep(10);
    }
    DestroyWindow(window);
    CloseHandle(lock);
    return 0;
}
