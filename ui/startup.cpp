#include "ui/startup.h"

#include "ui/message_loop.h"
#include "ui/window_resources.h"
#include "ui/window_proc.h"
#include "ui/window_state.h"

#include <commctrl.h>

namespace {

// comctl32 is not one of the system's known DLLs: loaded by name at link
// time, a copy planted beside the program would win.
void InitCommonControlsFromSystem() {
    HMODULE comctl = LoadLibraryExW(L"comctl32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!comctl) return;
    using InitFunction = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    const auto init =
        reinterpret_cast<InitFunction>(reinterpret_cast<void*>(GetProcAddress(comctl, "InitCommonControlsEx")));
    if (!init) return;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    init(&controls);
}

constexpr DWORD WindowStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

void RegisterWindowClass(HINSTANCE instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = g_state.bigIcon ? g_state.bigIcon : LoadIconW(nullptr, IDI_APPLICATION);
    windowClass.hIconSm = g_state.smallIcon ? g_state.smallIcon : windowClass.hIcon;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = WindowClassName;
    RegisterClassExW(&windowClass);
}

}  // namespace

HWND CreateMainWindow(HINSTANCE instance) {
    RegisterWindowClass(instance);
    RECT frame{0, 0, ScaleForDpi(ClientWidth, g_state.dpi), ScaleForDpi(ClientHeight, g_state.dpi)};
    AdjustWindowRectForDpi(frame, WindowStyle, g_state.dpi);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 3;
    // A parent of controls, so that Tab and the access keys reach them.
    HWND window = CreateWindowExW(WS_EX_CONTROLPARENT, WindowClassName, WindowTitle, WindowStyle, x, y, width, height, nullptr, nullptr,
                                  instance, nullptr);
    if (!window) return nullptr;
    if (g_state.bigIcon) SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(g_state.bigIcon));
    if (g_state.smallIcon) SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(g_state.smallIcon));
    return window;
}

bool ShowRunningInstance() {
    // Owned by the first instance for its whole life; the system releases it.
    CreateMutexW(nullptr, FALSE, SingleInstanceMutexName);
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    // The first one may still be making its window, or be ending without one:
    // then this one starts after all, rather than show nothing.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (HWND running = FindWindowW(WindowClassName, nullptr)) {
            if (IsIconic(running)) ShowWindow(running, SW_RESTORE);
            // An open message box is what takes the keys.
            SetForegroundWindow(GetLastActivePopup(running));
            Sleep(100);
            if (IsWindow(running)) return true;
        }
        Sleep(100);
    }
    return false;
}

int RunTarnwick(HINSTANCE instance, int showCommand) {
    // One window: a second start brings the first one forward and ends.
    if (ShowRunningInstance()) return 0;
    CreateGdiObjects();
    HWND window = CreateMainWindow(instance);
    // Without a window there is nothing to show or to report into.
    if (!window) {
        DeleteGdiObjects();
        return 1;
    }
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    // Only after the first paint: loading comctl32 is the slowest step of
    // the start, and without a manifest it registers nothing the window uses.
    InitCommonControlsFromSystem();
    const int exitCode = RunMessageLoop();
    DeleteGdiObjects();
    return exitCode;
}
