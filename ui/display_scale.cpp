/*
 * Wraps user32's DPI calls, finding each by name at run time and falling back to older calls where
 * it is absent. Awareness tries per-monitor v2, then v1, then system awareness. DPI queries fall
 * back from the window to the system, then to the screen DC's LOGPIXELSX, then to BaseDpi.
 */
#include "ui/display_scale.h"

namespace {

// Returns null when user32 lacks the named export; the cast goes through void* to turn the FARPROC
// into the given pointer type.
template <typename Function>
Function User32Function(const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

}  // namespace

void DeclareDpiAwareness() {
    using SetContext = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
    if (const auto setContext = User32Function<SetContext>("SetProcessDpiAwarenessContext")) {
        if (setContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) return;
        if (setContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE)) return;
    }
    SetProcessDPIAware();
}

UINT SystemDpi() {
    if (const auto forSystem = User32Function<UINT(WINAPI*)()>("GetDpiForSystem")) return forSystem();
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : BaseDpi;
}

UINT WindowDpi(HWND window) {
    if (const auto forWindow = User32Function<UINT(WINAPI*)(HWND)>("GetDpiForWindow")) {
        // A result of 0 from GetDpiForWindow falls through to the system DPI.
        if (const UINT dpi = forWindow(window)) return dpi;
    }
    return SystemDpi();
}

int SystemMetricForDpi(int metric, UINT dpi) {
    if (const auto forDpi = User32Function<int(WINAPI*)(int, UINT)>("GetSystemMetricsForDpi")) {
        return forDpi(metric, dpi);
    }
    // Rescales the metric from the system DPI, e.g. 32 at 96 DPI becomes MulDiv(32, 144, 96) = 48
    // at 144.
    return MulDiv(GetSystemMetrics(metric), static_cast<int>(dpi), static_cast<int>(SystemDpi()));
}

void AdjustWindowRectForDpi(RECT& rect, DWORD style, UINT dpi) {
    using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    if (const auto adjust = User32Function<AdjustForDpi>("AdjustWindowRectExForDpi")) {
        adjust(&rect, style, FALSE, 0, dpi);
        return;
    }
    // The fallback ignores dpi and uses the frame metrics of the current awareness.
    AdjustWindowRectEx(&rect, style, FALSE, 0);
}
