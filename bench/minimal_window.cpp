// The smallest Win32 window program: the yardstick for tarnwick.exe's time
// to first paint. Same client size and background colour, nothing else.
#include <windows.h>

namespace {

// Paints only the background colour and keeps no state.
LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            // The brush is made and deleted within each paint, so no GDI object outlives the
            // message.
            HBRUSH brush = CreateSolidBrush(RGB(10, 12, 20));
            FillRect(dc, &paint.rcPaint, brush);
            DeleteObject(brush);
            EndPaint(window, &paint);
            return 0;
        }
        // Posting quit makes GetMessageW return 0 and ends wWinMain; a WM_CLOSE posted by
        // first_paint reaches here through DefWindowProcW.
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    // hbrBackground stays null, so erasing paints nothing and WM_PAINT alone puts the colour on
    // screen.
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"MinimalWnd";
    RegisterClassW(&windowClass);
    // 440x460 is the client size; AdjustWindowRectEx grows the rectangle by the caption and
    // borders so the client area keeps exactly that size.
    RECT frame{0, 0, 440, 460};
    // Without WS_THICKFRAME or a maximize box the user cannot resize the window.
    const DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    HWND window = CreateWindowExW(0, L"MinimalWnd", L"Minimal", style, 100, 100, frame.right - frame.left,
                                  frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
    ShowWindow(window, showCommand);
    // UpdateWindow sends WM_PAINT straight away instead of waiting for the queue to deliver it.
    UpdateWindow(window);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}
