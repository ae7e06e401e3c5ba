// Test helper: another process that asks a window for an answer, covers it
// with a red window of its own and uncovers it again. It records what it saw
// in probe.txt in the TWK_TEST_LOG folder:
//   answered MS | answered never
//   covered RRGGBB
//   uncovered RRGGBB
//   window_probe HWND X Y     (X, Y: a client point of HWND to look at)
#include "host/text_files.h"
#include "support/test_support.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>

namespace {

std::string ScreenColour(POINT point) {
    HDC screen = GetDC(nullptr);
    const COLORREF colour = GetPixel(screen, point.x, point.y);
    ReleaseDC(nullptr, screen);
    char text[16];
    std::snprintf(text, sizeof text, "%02X%02X%02X", GetRValue(colour), GetGValue(colour), GetBValue(colour));
    return text;
}

void PumpFor(DWORD ms) {
    const ULONGLONG end = GetTickCount64() + ms;
    while (GetTickCount64() < end) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        Sleep(10);
    }
}

HWND Cover(HWND target) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hbrBackground = CreateSolidBrush(RGB(255, 0, 0));
    windowClass.lpszClassName = L"TwkProbeCover";
    RegisterClassW(&windowClass);
    RECT client;
    GetClientRect(target, &client);
    POINT origin{0, 0};
    ClientToScreen(target, &origin);
    return CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"TwkProbeCover", L"", WS_POPUP | WS_VISIBLE, origin.x,
                           origin.y, client.right, client.bottom, nullptr, nullptr, windowClass.hInstance, nullptr);
}

}  // namespace

int main() {
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (count < 4) return 2;
    const auto target = reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::wcstoull(args[1], nullptr, 10)));
    POINT point{std::wcstol(args[2], nullptr, 10), std::wcstol(args[3], nullptr, 10)};
    LocalFree(args);
    ClientToScreen(target, &point);

    const ULONGLONG start = GetTickCount64();
    DWORD_PTR result = 0;
    const bool answered = SendMessageTimeoutW(target, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result) != 0;
    RecordLine(L"probe.txt", answered ? "answered " + std::to_string(GetTickCount64() - start) : "answered never");

    HWND cover = Cover(target);
    PumpFor(500);
    RecordLine(L"probe.txt", "covered " + ScreenColour(point));
    DestroyWindow(cover);
    PumpFor(1000);
    RecordLine(L"probe.txt", "uncovered " + ScreenColour(point));
    return 0;
}
