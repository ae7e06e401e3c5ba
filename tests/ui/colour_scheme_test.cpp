/*
 * Checks the palette and the high-contrast scheme for legibility. Text must reach WCAG's 4.5:1 on
 * its backgrounds and focus rings and control edges 3:1, while high-contrast colours must be
 * system colours. PaintedWindow renders PaintWindow into a 32-bit memory bitmap, so the last two
 * tests can sample pixels of any window state without showing it.
 */
#include "ui/colour_scheme.h"

#include "support/ui_fixture.h"
#include "ui/window_proc.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <vector>

namespace {

// WCAG 2 contrast ratio of two colours.
double Luminance(COLORREF colour) {
    // Linearises an sRGB channel. The value is scaled to 0..1; small values are divided by 12.92
    // and the rest raised to 2.4, so 255 gives 1.0 and 0 gives 0.
    const auto channel = [](int value) {
        const double v = value / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    // The three weights are the relative-luminance coefficients and sum to 1, so white gives 1.0
    // and black 0.
    return 0.2126 * channel(GetRValue(colour)) + 0.7152 * channel(GetGValue(colour)) + 0.0722 * channel(GetBValue(colour));
}

double Contrast(COLORREF a, COLORREF b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // The lighter luminance goes over the darker, each plus 0.05, so the order of the arguments
    // does not matter. Black on white gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(ColourScheme, EveryTextReadsAtLeastAtFourAndAHalfToOne) {
    using namespace Palette;
    struct Case {
        const char* name;
        COLORREF text;
        std::vector<COLORREF> backgrounds;
    } cases[] = {
        {"muted labels", TextMuted, {HeaderBackground, WindowBackground, Surface, OkSurface}},
        {"footer", TextFooter, {WindowBackground}},
        {"version", TextVersion, {WindowBackground}},
        {"gateway", TextGateway, {WindowBackground}},
        {"secondary", TextSecondary, {WindowBackground, Surface, SurfaceHover, SurfacePressed}},
        {"managed line", TextWarning, {Surface, OkSurface}},
    };
    for (const Case& row : cases) {
        // Every text is checked against every background it is listed on, and a failure names the
        // row.
        for (COLORREF background : row.backgrounds) EXPECT_GE(Contrast(row.text, background), 4.5) << row.name;
    }
}

TEST(ColourScheme, ButtonLabelsAndControlEdgesReadInEveryState) {
    // false selects the ordinary palette; the tests below pass true for high contrast.
    const ColourScheme c = SchemeFor(false);
    for (COLORREF fill : {c.accent, c.accentHover, c.accentPressed}) {
        EXPECT_GE(Contrast(c.onAccent, fill), 4.5);
        // 3:1 is the bar for indicators that are not text, such as this ring.
        EXPECT_GE(Contrast(c.focusOnAccent, fill), 3.0) << "the focus ring on Apply";
    }
    for (COLORREF fill : {c.buttonFace, c.buttonHover, c.buttonPressed}) {
        EXPECT_GE(Contrast(c.buttonText, fill), 4.5);
        EXPECT_GE(Contrast(c.focus, fill), 3.0) << "the focus ring";
    }
    // The edges of the key field, the check box and the buttons.
    for (COLORREF around : {c.windowBackground, c.inputSurface, c.surface}) EXPECT_GE(Contrast(c.controlOutline, around), 3.0);
}

// High contrast takes the user's own colours, whose contrast is theirs to
// choose; a focus ring in the colour of what it stands on would not show.
TEST(ColourScheme, HighContrastFocusRingsDifferFromWhatTheyStandOn) {
    const ColourScheme c = SchemeFor(true);
    EXPECT_NE(c.focusOnAccent, c.accent);
    // The ring takes the highlight-text system colour, so it follows the user's chosen colours.
    EXPECT_EQ(c.focusOnAccent, GetSysColor(COLOR_HIGHLIGHTTEXT));
    EXPECT_NE(c.focus, c.buttonFace);
}

TEST(ColourScheme, HighContrastTextsAreNeverTheDisabledColour) {
    const ColourScheme c = SchemeFor(true);
    const std::pair<const char*, COLORREF> texts[] = {
        {"primary", c.textPrimary}, {"secondary", c.textSecondary}, {"muted", c.textMuted},
        {"footer", c.textFooter},   {"version", c.textVersion},     {"gateway", c.textGateway},
        {"warning", c.textWarning}, {"buttons", c.buttonText},
    };
    for (const auto& [name, colour] : texts) {
        // Only window text or button text is accepted; the grey system colour is left to
        // disabledText.
        EXPECT_TRUE(colour == GetSysColor(COLOR_WINDOWTEXT) || colour == GetSysColor(COLOR_BTNTEXT)) << name;
    }
    EXPECT_EQ(c.disabledText, GetSysColor(COLOR_GRAYTEXT)) << "only what takes no input";
}

// The window as PaintWindow draws it on a memory DC, pixel by pixel.
class PaintedWindow {
public:
    // Creates a memory DC compatible with the screen and selects a 32-bit DIB of the client size
    // into it. The state is painted once here; after that the pixels are only read.
    explicit PaintedWindow(const MainWindowState& state) {
        RECT client{0, 0, ClientWidth, ClientHeight};
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = client.right;
        // A negative height makes the DIB top-down, so y grows downward as in client coordinates.
        info.bmiHeader.biHeight = -client.bottom;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        HDC screen = GetDC(nullptr);
        dc_ = CreateCompatibleDC(screen);
        // The screen DC is needed only to create the compatible DC, so it is released at once.
        ReleaseDC(nullptr, screen);
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
        previous_ = SelectObject(dc_, bitmap_);
        PaintWindow(dc_, client, state);
    }
    ~PaintedWindow() {
        // The original bitmap goes back first, because GDI will not delete a bitmap still selected
        // into a DC.
        SelectObject(dc_, previous_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }

private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ previous_;
};

TEST(ColourScheme, HighContrastPaintsWithTheSystemsColours) {
    MainWindowFixture window;
    // State is copied, so swapping its colours leaves the shown window's state alone.
    MainWindowState state = g_state;
    state.colours = SchemeFor(true);
    const PaintedWindow painted(state);
    struct Case {
        const char* name;
        POINT at;
        int systemColour;
    } cases[] = {
        {"window", {430, 410}, COLOR_WINDOW},       {"header", {300, 10}, COLOR_WINDOW},
        {"Apply", {32, 240}, COLOR_HIGHLIGHT},      {"Reset", {160, 240}, COLOR_BTNFACE},
        {"status card", {32, 330}, COLOR_WINDOW},   {"divider", {200, 87}, COLOR_WINDOWTEXT},
        {"Reset's outline", {200, 208}, COLOR_WINDOWTEXT},
    };
    for (const Case& row : cases) {
        // Points are client coordinates in the bitmap, which has ClientWidth by ClientHeight
        // pixels; each one lies inside the area it names.
        EXPECT_EQ(painted.At(row.at.x, row.at.y), GetSysColor(row.systemColour)) << row.name;
    }
}

// While an action runs, the key field, its label and Show key are painted as
// out of use, in the palette and in high contrast alike.
TEST(ColourScheme, WhatTakesNoInputWhileBusyLooksIt) {
    MainWindowFixture window;
    for (const bool highContrast : {false, true}) {
        SCOPED_TRACE(highContrast ? "high contrast" : "palette");
        MainWindowState state = g_state;
        state.colours = SchemeFor(highContrast);
        // Show key's text area is its hit rectangle widened 40 pixels to the right.
        const RECT& hit = state.showKeyRect;
        const struct {
            const char* name;
            RECT area;
        } texts[] = {
            {"the key field's label", Scaled(state, KeyLabelRect)},
            {"Show key", RECT{hit.left, hit.top, hit.right + 40, hit.bottom}},
        };
        // The same state is painted idle, then while Writing; only busy changes between the two
        // paintings.
        for (const BusyStep step : {BusyStep::None, BusyStep::Writing}) {
            state.busy = step;
            const PaintedWindow painted(state);
            for (const auto& text : texts) {
                int dimmed = 0;
                for (LONG y = text.area.top; y < text.area.bottom; ++y) {
                    for (LONG x = text.area.left; x < text.area.right; ++x) {
                        // Only pixels exactly in the disabled colour count, so smoothed edges in
                        // nearby shades add nothing.
                        dimmed += painted.At(x, y) == state.colours.disabledText;
                    }
                }
                if (step == BusyStep::None) {
                    EXPECT_EQ(dimmed, 0) << text.name << " looks out of use while idle";
                } else {
                    EXPECT_GT(dimmed, 0) << text.name << " looks as if it took input";
                }
            }
        }
    }
}

}  // namespace
