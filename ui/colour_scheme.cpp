#include "ui/colour_scheme.h"

namespace {

ColourScheme PaletteScheme() {
    using namespace Palette;
    ColourScheme scheme{};
    scheme.windowBackground = WindowBackground;
    scheme.headerBackground = HeaderBackground;
    scheme.outline = Outline;
    scheme.controlOutline = ControlOutline;
    scheme.accent = Accent;
    scheme.accentHover = AccentHover;
    scheme.accentPressed = AccentPressed;
    scheme.onAccent = White;
    scheme.buttonFace = Surface;
    scheme.buttonHover = SurfaceHover;
    scheme.buttonPressed = SurfacePressed;
    scheme.buttonText = TextSecondary;
    scheme.surface = Surface;
    scheme.inputSurface = InputSurface;
    scheme.textPrimary = TextPrimary;
    scheme.textSecondary = TextSecondary;
    scheme.textMuted = TextMuted;
    scheme.textFooter = TextFooter;
    scheme.textVersion = TextVersion;
    scheme.textGateway = TextGateway;
    scheme.textWarning = TextWarning;
    scheme.okSurface = OkSurface;
    scheme.okOutline = OkOutline;
    scheme.okDot = OkDot;
    scheme.logoSurface = LogoSurface;
    scheme.focus = Focus;
    scheme.focusOnAccent = White;
    scheme.disabledText = DisabledText;
    return scheme;
}

// High contrast asks for the user's colours and none of ours: text on the
// window colour, buttons in the button colours, the primary button and
// every mark of state in the highlight colours.
ColourScheme SystemScheme() {
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    ColourScheme scheme{};
    scheme.windowBackground = scheme.headerBackground = scheme.surface = scheme.inputSurface = window;
    scheme.okSurface = scheme.logoSurface = window;
    scheme.outline = scheme.controlOutline = scheme.okOutline = text;
    scheme.accent = scheme.accentHover = scheme.accentPressed = highlight;
    scheme.onAccent = GetSysColor(COLOR_HIGHLIGHTTEXT);
    scheme.buttonFace = scheme.buttonHover = scheme.buttonPressed = GetSysColor(COLOR_BTNFACE);
    scheme.buttonText = GetSysColor(COLOR_BTNTEXT);
    scheme.textPrimary = scheme.textSecondary = scheme.textMuted = scheme.textFooter = text;
    scheme.textVersion = scheme.textGateway = scheme.textWarning = text;
    scheme.okDot = scheme.focus = highlight;
    // On the highlight, a ring in the highlight's colour would not show.
    scheme.focusOnAccent = scheme.onAccent;
    // Grey text is the system's colour for what takes no input, and only that.
    scheme.disabledText = GetSysColor(COLOR_GRAYTEXT);
    return scheme;
}

}  // namespace

ColourScheme SchemeFor(bool highContrast) { return highContrast ? SystemScheme() : PaletteScheme(); }

bool HighContrastOn() {
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof contrast;
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
           (contrast.dwFlags & HCF_HIGHCONTRASTON);
}
