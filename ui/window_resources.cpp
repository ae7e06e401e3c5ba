/*
 * Owns the window's GDI fonts and icons in g_state, all sized for the state's DPI.
 * CreateGdiObjects sets the DPI from the system and builds both sets. After a DPI change,
 * RecreateFonts and ReloadIcons rebuild them. ReloadIcons hands the new icons to the window and
 * its class before it destroys the old ones. DeleteGdiObjects releases the fonts only.
 */
#include "ui/window_resources.h"

#include "ui/app_icon.h"
#include "ui/display_scale.h"
#include "ui/window_state.h"

#include <algorithm>

namespace {

HFONT Font(const wchar_t* face, int height, int weight) {
    // A positive height sets the font's cell height in device pixels.
    return CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

HICON LoadSquareIcon(int size) { return LoadAppIcon(size, size); }

void LoadIcons(UINT dpi) {
    // Each icon falls back when its load fails. The big icon falls back to 48 design pixels, and
    // the small icon and the 40-pixel logo fall back to the big one. Several fields may therefore
    // hold the same handle.
    g_state.bigIcon = LoadSquareIcon(SystemMetricForDpi(SM_CXICON, dpi));
    if (!g_state.bigIcon) g_state.bigIcon = LoadSquareIcon(ScaleForDpi(48, dpi));
    g_state.smallIcon = LoadSquareIcon(SystemMetricForDpi(SM_CXSMICON, dpi));
    if (!g_state.smallIcon) g_state.smallIcon = g_state.bigIcon;
    g_state.logoIcon = LoadSquareIcon(ScaleForDpi(40, dpi));
    if (!g_state.logoIcon) g_state.logoIcon = g_state.bigIcon;
}

void CreateFonts(UINT dpi) {
    const auto height = [dpi](int pixels) { return ScaleForDpi(pixels, dpi); };
    // Weight 400 is normal, 600 semibold and 700 bold.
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

}  // namespace

void CreateGdiObjects() {
    g_state.dpi = SystemDpi();
    CreateFonts(g_state.dpi);
    LoadIcons(g_state.dpi);
}

void RecreateFonts() {
    // The old fonts are deleted before the new ones are created at the state's current DPI.
    DeleteFonts();
    CreateFonts(g_state.dpi);
}

void ReloadIcons(HWND window) {
    const HICON old[] = {g_state.bigIcon, g_state.smallIcon, g_state.logoIcon};
    LoadIcons(g_state.dpi);
    // The frame, the taskbar and new windows of the class take the new ones
    // before the old ones go.
    SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(g_state.bigIcon));
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(g_state.smallIcon));
    SetClassLongPtrW(window, GCLP_HICON, reinterpret_cast<LONG_PTR>(g_state.bigIcon));
    SetClassLongPtrW(window, GCLP_HICONSM, reinterpret_cast<LONG_PTR>(g_state.smallIcon));
    // The small icon and the logo may be the big one again.
    for (size_t i = 0; i < std::size(old); ++i) {
        // Each handle is destroyed once: std::find over the earlier entries skips repeats. With
        // old = {A, A, A}, only index 0 destroys A.
        if (old[i] && std::find(old, old + i, old[i]) == old + i) DestroyIcon(old[i]);
    }
}

void DeleteGdiObjects() {
    DeleteFonts();
}
