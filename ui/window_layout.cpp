/*
 * Converts the 96-DPI design coordinates into device pixels at the state's DPI and stores the
 * eight rectangles that painting and hit testing both read. StoreLayout must run again whenever
 * the state's DPI changes.
 */
#include "ui/window_layout.h"

int Px(const MainWindowState& state, int value) { return ScaleForDpi(value, state.dpi); }

RECT Rect(const MainWindowState& state, int left, int top, int right, int bottom) {
    // Each edge is scaled on its own, so at 192 DPI, Rect(24, 208, 144, 246) gives 48, 416, 288,
    // 492.
    return RECT{Px(state, left), Px(state, top), Px(state, right), Px(state, bottom)};
}

RECT Scaled(const MainWindowState& state, const RECT& design) {
    return Rect(state, design.left, design.top, design.right, design.bottom);
}

void StoreLayout(MainWindowState& state) {
    state.headerRect = Rect(state, 0, 0, 440, 88);
    state.languageRect = Rect(state, 368, 28, 416, 54);
    state.showKeyRect = Rect(state, 24, 172, 144, 194);
    state.applyRect = Rect(state, 24, 208, 144, 246);
    state.resetRect = Rect(state, 154, 208, 242, 246);
    state.openRect = Rect(state, 252, 208, 416, 246);
    state.statusCard = Rect(state, 24, 264, 416, 336);
    state.footerRect = Rect(state, 24, 348, 416, 404);
}
