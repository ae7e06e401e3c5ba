#include "ui/startup.h"

#include "ui/app_icon.h"
#include "ui/window_proc.h"
#include "ui/window_state.h"

#include <commctrl.h>

namespace {

constexpr DWORD WindowStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

HFONT Font(const wchar_t* face, int height, int weight) {
    return CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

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

HICON LoadSquareIcon(int size) { return LoadAppIcon(size, size); }

void LoadIcons(UINT dpi) {
    g_state.bigIcon = LoadSquareIcon(SystemMetricForDpi(SM_CXICON, dpi));
    if (!g_state.bigIcon) g_state.bigIcon = LoadSquareIcon(ScaleForDpi(48, dpi));
    g_state.smallIcon = LoadSquareIcon(SystemMetricForDpi(SM_CXSMICON, dpi));
    if (!g_state.smallIcon) g_state.smallIcon = g_state.bigIcon;
    g_state.logoIcon = LoadSquareIcon(ScaleForDpi(40, dpi));
    if (!g_state.logoIcon) g_state.logoIcon = g_state.bigIcon;
}

void CreateFonts(UINT dpi) {
    const auto height = [dpi](int pixels) { return ScaleForDpi(pixels, dpi); };
    g_state.BodyFont = Font(L"Segoe UI", height(15), 400);
    g_state.SmallFont = Font(L"Segoe UI", height(13), 400);
    g_state.TitleFont = Font(L"Segoe UI", height(20), 600);
    g_state.ButtonFont = Font(L"Segoe UI", height(14), 600);
    g_state.KeyFont = Font(L"Consolas", height(15), 400);
    g_state.LogoFont = Font(L"Segoe UI", height(22), 700);
}

void DeleteFonts() {
    for (HFONT font : {g_state.BodyFont, g_state.SmallFont, g_state.TitleFont, g_state.ButtonFont, g_state.KeyFont,
                       g_state.LogoFont}) {
        DeleteObject(font);
    }
}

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

void CreateGdiObjects() {
    g_state.dpi = SystemDpi();
    CreateFonts(g_state.dpi);
    LoadIcons(g_state.dpi);
}

void RecreateFonts() {
    DeleteFonts();
    CreateFonts(g_state.dpi);
}

void DeleteGdiObjects() {
    DeleteFonts();
}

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

// As Windows does in a dialog: Alt shows the access keys, and the keys
// that move the focus, an access key among them, show the focus ring too.
void NoteKeyboardUse(const MSG& message) {
    if (message.message == WM_SYSKEYDOWN) ShowKeyboardCues(false);
    if (message.message == WM_SYSCHAR) ShowKeyboardCues(true);
    if (message.message != WM_KEYDOWN) return;
    switch (message.wParam) {
        case VK_TAB:
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN: ShowKeyboardCues(true); break;
        default: break;
    }
}

// Enter presses the focused button, as in a dialog. The window draws its
// buttons, and the dialog keys would press the default one, Apply, instead.
bool PressFocusedButton(const MSG& message) {
    if (message.message != WM_KEYDOWN || message.wParam != VK_RETURN) return false;
    HWND focus = GetFocus();
    for (HWND button : {g_state.resetButton, g_state.openButton, g_state.languageButton}) {
        if (!focus || focus != button) continue;
        SendMessageW(g_state.mainHwnd, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
        return true;
    }
    return false;
}

}  // namespace

void ProcessMessage(const MSG& message) {
    if (g_state.mainHwnd) NoteKeyboardUse(message);
    if (g_state.mainHwnd && PressFocusedButton(message)) return;
    // The dialog keys: Tab, Enter for the default button, Esc, access keys.
    if (g_state.mainHwnd && IsDialogMessageW(g_state.mainHwnd, const_cast<MSG*>(&message))) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

int RunMessageLoop() {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) ProcessMessage(message);
    return static_cast<int>(message.wParam);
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
