#include "ui/startup.h"

#include "host/handles.h"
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

namespace {

// Brings a shown window forward, with its open box in front; false when it
// has gone meanwhile.
bool BringForward(HWND running) {
    if (IsIconic(running)) ShowWindow(running, SW_RESTORE);
    // An open message box is what takes the keys.
    SetForegroundWindow(GetLastActivePopup(running));
    Sleep(100);
    return IsWindow(running) && IsWindowVisible(running);
}

// Waits up to waitMs for the process of a window to end; true when it has.
bool ProcessEnds(HWND window, DWORD waitMs) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    KernelHandle process(OpenProcess(SYNCHRONIZE, FALSE, processId));
    if (!process.Valid()) {
        Sleep(waitMs);
        return !IsWindow(window);
    }
    return WaitForSingleObject(process.Get(), waitMs) == WAIT_OBJECT_0;
}

}  // namespace

bool ShowRunningInstance() {
    // Owned by the first instance for its whole life; the system releases it.
    CreateMutexW(nullptr, FALSE, SingleInstanceMutexName);
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    // The first one may still be making its window, be closing it (a closed
    // window can linger hidden for seconds), or be ending without one: this
    // one then starts after all, rather than show nothing.
    int windowless = 0;
    for (int slice = 0; slice < 100 && windowless < 20; ++slice) {
        HWND running = FindWindowW(WindowClassName, nullptr);
        if (!running) {
            ++windowless;
            Sleep(100);
            continue;
        }
        windowless = 0;
        if (IsWindowVisible(running) && BringForward(running)) return true;
        if (ProcessEnds(running, 100)) return false;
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
