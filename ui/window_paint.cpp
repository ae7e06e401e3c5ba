/*
 * Paints the whole window from MainWindowState with GDI. The order is background, header, key
 * field, buttons, status card and footer. Every entry point goes through PaintPart, which paints
 * the full picture into an off-screen bitmap shifted so that only the requested rectangle lands in
 * it. OnPaint uses the client area. The owner-drawn buttons and other child controls use their own
 * places, so each control shows exactly the window's picture beneath it. The colour handlers give
 * edit and static controls the matching text and background from the same state.
 */
#include "ui/window_paint.h"

#include "host/handles.h"
#include "ui/text_catalogue.h"
#include "ui/window_layout.h"

#include <algorithm>

namespace {

// Single-line text centred vertically; the centred and right-aligned variants add only horizontal
// alignment.
constexpr UINT LineFlags = DT_SINGLELINE | DT_VCENTER;
constexpr UINT CentredFlags = LineFlags | DT_CENTER;
constexpr UINT RightFlags = LineFlags | DT_RIGHT;
// The window title; its first letter stands in for a missing logo.
constexpr wchar_t Title[] = L"Tarnwick";

void Fill(HDC dc, const RECT& r, COLORREF colour) {
    GdiObject brush(CreateSolidBrush(colour));
    FillRect(dc, &r, static_cast<HBRUSH>(brush.Get()));
}

// The pen has the fill's colour, so the rounded edge shows no separate line. The selections are
// declared after the pen and brush, so C++ destroys them first.
void FillRounded(HDC dc, const RECT& r, int corner, COLORREF colour) {
    GdiObject brush(CreateSolidBrush(colour));
    GdiObject pen(CreatePen(PS_SOLID, 1, colour));
    SelectedObject selectedBrush(dc, brush.Get());
    SelectedObject selectedPen(dc, pen.Get());
    RoundRect(dc, r.left, r.top, r.right, r.bottom, corner, corner);
}

// The stock null brush leaves the inside unpainted, so only the outline is drawn over what is
// already there.
void OutlineRounded(HDC dc, const RECT& r, int corner, COLORREF colour, int width = 1) {
    // Wider lines stay inside the shape, as the one-pixel outline does.
    GdiObject pen(CreatePen(width > 1 ? PS_INSIDEFRAME : PS_SOLID, width, colour));
    SelectedObject selectedBrush(dc, GetStockObject(NULL_BRUSH));
    SelectedObject selectedPen(dc, pen.Get());
    RoundRect(dc, r.left, r.top, r.right, r.bottom, corner, corner);
}

// Text that is never read for an access key: a key may hold a '&'.
void Text(HDC dc, const wchar_t* text, RECT r, HFONT font, COLORREF colour, UINT flags) {
    SelectedObject selectedFont(dc, font);
    SetTextColor(dc, colour);
    // DT_NOPREFIX keeps a '&' in the text as a visible character instead of an underline mark.
    DrawTextW(dc, text, -1, &r, flags | DT_NOPREFIX);
}

// The text as shown without its access-key mark ("&&" stands for "&").
WString WithoutAccessKey(const wchar_t* text) {
    WString shown;
    for (const wchar_t* at = text; *at; ++at) {
        // The pre-increment skips the '&' and appends the character after it. "&Key" gives "Key",
        // "A&&B" gives "A&B", and a trailing '&' ends the loop without being appended.
        if (*at == L'&' && *++at == L'\0') break;
        shown += *at;
    }
    return shown;
}

// A label whose '&' marks its access key, underlined while Windows shows
// them. The mark is taken out by hand when hidden: Wine draws the line
// also with DT_HIDEPREFIX.
void Label(HDC dc, const MainWindowState& state, const wchar_t* text, RECT r, HFONT font, COLORREF colour, UINT flags) {
    // With cues hidden the stripped text goes through Text; otherwise DrawTextW without
    // DT_NOPREFIX turns the marked letter into an underline.
    if (state.hideAccelerators) {
        Text(dc, WithoutAccessKey(text).c_str(), r, font, colour, flags);
        return;
    }
    SelectedObject selectedFont(dc, font);
    SetTextColor(dc, colour);
    DrawTextW(dc, text, -1, &r, flags);
}

// A ring inside r that shows which control has the keyboard focus, in a
// colour that stands out from the fill.
void FocusRing(HDC dc, const MainWindowState& state, RECT r, int corner, bool onAccent) {
    // The ring sits 3 design pixels inside the shape. Its width is at least 2 device pixels even
    // where scaling would give less.
    InflateRect(&r, -Px(state, 3), -Px(state, 3));
    OutlineRounded(dc, r, corner, onAccent ? state.colours.focusOnAccent : state.colours.focus, std::max(2, Px(state, 2)));
}

bool Busy(const MainWindowState& state) { return state.busy != BusyStep::None; }

void DrawButton(HDC dc, const MainWindowState& state, const RECT& r, const wchar_t* label, bool primary, bool hover,
                bool pressed) {
    const ColourScheme& c = state.colours;
    // While an action runs only the button that stops its wait takes input,
    // and no other button looks as if it did.
    if (Busy(state) && !(primary && MayStopWaiting(state.busy))) {
        // The disabled look uses the plain face, the quiet outline and the disabled text colour,
        // whatever the hover or pressed state.
        FillRounded(dc, r, Px(state, 10), c.buttonFace);
        OutlineRounded(dc, r, Px(state, 10), c.outline);
        Label(dc, state, label, r, state.ButtonFont, c.disabledText, CentredFlags);
        return;
    }
    // Pressed wins over hover, and hover wins over the resting fill.
    COLORREF fill = primary ? c.accent : c.buttonFace;
    if (pressed) {
        fill = primary ? c.accentPressed : c.buttonPressed;
    } else if (hover) {
        fill = primary ? c.accentHover : c.buttonHover;
    }
    FillRounded(dc, r, Px(state, 10), fill);
    // Only secondary buttons get an outline; the primary button is set apart by its accent fill.
    if (!primary) OutlineRounded(dc, r, Px(state, 10), c.controlOutline);
    Label(dc, state, label, r, state.ButtonFont, primary ? c.onAccent : c.buttonText, CentredFlags);
}

void DrawButtons(HDC dc, const MainWindowState& state) {
    // The entries refer to the state's own rectangles. While the wait may be stopped, Apply's text
    // switches to the stop label.
    const struct {
        const RECT& rect;
        const char* label;
        int id;
    } buttons[] = {{state.applyRect, MayStopWaiting(state.busy) ? "stop_name" : "login_name", HitId::Apply},
                   {state.resetRect, "reset_name", HitId::Reset},
                   {state.openRect, "open_name", HitId::OpenClaude}};
    for (const auto& button : buttons) {
        // Only the Apply entry is primary, so only it is drawn in the accent colours.
        DrawButton(dc, state, button.rect, UiText(button.label), button.id == HitId::Apply, state.hoverId == button.id,
                   state.pressedId == button.id);
    }
}

// The logo is a 40 by 40 design square. A loaded icon is drawn stretched to that square. Without
// an icon, a rounded tile shows the title's first letter.
void DrawLogo(HDC dc, const MainWindowState& state) {
    const RECT logo = Rect(state, 24, 22, 64, 62);
    if (state.logoIcon) {
        DrawIconEx(dc, logo.left, logo.top, state.logoIcon, logo.right - logo.left, logo.bottom - logo.top, 0, nullptr,
                   DI_NORMAL);
        return;
    }
    FillRounded(dc, logo, Px(state, 10), state.colours.logoSurface);
    OutlineRounded(dc, logo, Px(state, 10), state.colours.outline);
    // A one-character, null-terminated string made from the title's first letter.
    const wchar_t letter[] = {Title[0], L'\0'};
    Text(dc, letter, logo, state.LogoFont, state.colours.accent, CentredFlags);
}

void DrawHeader(HDC dc, const RECT& client, const MainWindowState& state) {
    const ColourScheme& c = state.colours;
    Fill(dc, state.headerRect, c.headerBackground);
    // One design pixel high, at the last row of the 88-pixel header, across the whole client
    // width, as the header's bottom border.
    Fill(dc, RECT{0, Px(state, 87), client.right, Px(state, 88)}, c.outline);
    DrawLogo(dc, state);
    // The title stops 8 design pixels short of the language button, so a long title cannot run
    // under it.
    const int textRight = state.languageRect.left - Px(state, 8);
    Text(dc, Title, RECT{Px(state, 76), Px(state, 22), textRight, Px(state, 48)}, state.TitleFont, c.textPrimary,
         LineFlags);
    Text(dc, UiText("sub"), Scaled(state, SubtitleRect), state.SmallFont, c.textMuted, LineFlags);

    // Hover is ignored while busy, so the language button never looks live during an action.
    const bool hover = state.hoverId == HitId::Language && !Busy(state);
    FillRounded(dc, state.languageRect, Px(state, 8), hover ? c.buttonHover : c.buttonFace);
    OutlineRounded(dc, state.languageRect, Px(state, 8), Busy(state) ? c.outline : c.controlOutline);
    // Its access key is the first letter it shows.
    const WString shown = L"&" + WString(UiText("lang"));
    // Busy gives the disabled colour; otherwise hover gives the primary text colour and rest gives
    // the button text colour.
    const COLORREF text = Busy(state) ? c.disabledText : hover ? c.textPrimary : c.buttonText;
    Label(dc, state, shown.c_str(), state.languageRect, state.SmallFont, text, CentredFlags);
}

void DrawKeyArea(HDC dc, const MainWindowState& state) {
    const ColourScheme& c = state.colours;
    // While an action runs the field and Show key take no input, and look it.
    const bool busy = Busy(state);
    const WString label = L"&" + WString(UiText("key"));
    Label(dc, state, label.c_str(), Scaled(state, KeyLabelRect), state.SmallFont, busy ? c.disabledText : c.textSecondary,
          LineFlags);
    // The frame lies a few design pixels outside KeyEditRect, so the outline surrounds the edit
    // control without touching it.
    const RECT frame = Rect(state, 23, 130, 417, 166);
    if (state.keyFieldFocused && !busy) {
        OutlineRounded(dc, frame, Px(state, 8), c.focus, std::max(2, Px(state, 2)));
    } else {
        OutlineRounded(dc, frame, Px(state, 8), busy ? c.outline : c.controlOutline);
    }

    const RECT& hit = state.showKeyRect;
    // A 16 by 16 design box 3 pixels below the top of the Show key area. At 96 DPI that is 24,
    // 175, 40, 191.
    const RECT box{hit.left, hit.top + Px(state, 3), hit.left + Px(state, 16), hit.top + Px(state, 19)};
    const COLORREF mark = busy ? c.disabledText : c.accent;
    FillRounded(dc, box, Px(state, 4), c.surface);
    // Busy gives the quiet outline; a ticked box takes the mark colour; an unticked one takes the
    // control outline.
    OutlineRounded(dc, box, Px(state, 4), busy ? c.outline : state.showKey ? mark : c.controlOutline);
    if (state.showKey) Text(dc, L"\u2713", box, state.SmallFont, mark, CentredFlags);
    // This ring lies outside the box, 2 pixels each way. It appears only while keyboard cues are
    // shown.
    if (state.showKeyFocused && !state.hideFocus) {
        RECT ring = box;
        InflateRect(&ring, Px(state, 2), Px(state, 2));
        OutlineRounded(dc, ring, Px(state, 6), c.focus, std::max(2, Px(state, 2)));
    }
    // The label starts 22 design pixels right of the box. It may reach 40 pixels past the
    // clickable area, so longer words still fit.
    Label(dc, state, UiText("show_name"), RECT{hit.left + Px(state, 22), hit.top, hit.right + Px(state, 40), hit.bottom},
          state.SmallFont, busy ? c.disabledText : c.textMuted, LineFlags);
}

// Three quarters of a ring: something is under way.
void ProgressMark(HDC dc, const MainWindowState& state, const RECT& r) {
    // The arc's bounding box is inset one pixel. It runs between the midpoint of the right edge
    // and the midpoint of the top edge. Arcs are not filled, so only the pen shows.
    GdiObject pen(CreatePen(PS_SOLID, std::max(2, Px(state, 2)), state.colours.accent));
    SelectedObject selectedPen(dc, pen.Get());
    SelectedObject selectedBrush(dc, GetStockObject(NULL_BRUSH));
    const int middleX = (r.left + r.right) / 2;
    Arc(dc, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1, r.right, (r.top + r.bottom) / 2, middleX, r.top);
}

void DrawStatusCard(HDC dc, const MainWindowState& state) {
    const ColourScheme& c = state.colours;
    const RECT& card = state.statusCard;
    // A short local for Px at this state's DPI.
    const auto px = [&state](int value) { return Px(state, value); };
    // A configured machine gets the ok fill and outline; otherwise the card uses the plain
    // surface.
    FillRounded(dc, card, px(10), state.configured ? c.okSurface : c.surface);
    OutlineRounded(dc, card, px(10), state.configured ? c.okOutline : c.outline);
    // Where the focus rests while an action writes: seen, not only heard.
    if (state.statusFocused) {
        RECT ring = card;
        InflateRect(&ring, -px(2), -px(2));
        OutlineRounded(dc, ring, px(8), c.focus, std::max(2, px(2)));
    }
    Text(dc, UiText("status"), RECT{card.left + px(14), card.top + px(10), card.right - px(14), card.top + px(28)},
         state.SmallFont, c.textMuted, LineFlags);
    // A 12 by 12 design square left of the status text. It holds the progress arc while busy and a
    // dot otherwise.
    const RECT mark{card.left + px(14), card.top + px(36), card.left + px(26), card.top + px(48)};
    if (Busy(state)) {
        ProgressMark(dc, state, mark);
    } else {
        Text(dc, L"\u25CF", mark, state.SmallFont, state.configured ? c.okDot : c.textMuted, CentredFlags);
    }
    // While an action runs, the card says what it is doing.
    const wchar_t* status = Busy(state) ? BusyText(state.busy) : state.statusText.c_str();
    Text(dc, status, RECT{card.left + px(28), card.top + px(32), card.right - px(14), card.top + px(50)},
         state.BodyFont, state.configured || Busy(state) ? c.textPrimary : c.textSecondary, LineFlags);
    // The key line is hidden while busy. ShownKeyLine receives the Show key setting, so the line
    // follows the key field's masking choice.
    if (!state.keyLine.empty() && !Busy(state)) {
        Text(dc, ShownKeyLine(state.keyLine, state.showKey).c_str(),
             RECT{card.left + px(28), card.top + px(48), card.right - px(14), card.bottom - px(8)}, state.SmallFont,
             c.textMuted, LineFlags);
    }
}

void DrawFooter(HDC dc, const MainWindowState& state) {
    const ColourScheme& c = state.colours;
    // Without DT_SINGLELINE the footer wraps within footerRect.
    Text(dc, UiText("footer"), state.footerRect, state.SmallFont, c.textFooter, DT_WORDBREAK);
    Text(dc, VersionText, Scaled(state, VersionRect), state.SmallFont, c.textVersion, LineFlags);
    Text(dc, UiText("gw"), Scaled(state, GatewayLineRect), state.SmallFont, c.textGateway, RightFlags);
}

// A child control's rectangle in the window's client coordinates.
RECT PlaceOf(HWND control) {
    // GetWindowRect gives screen coordinates. A RECT is laid out as two POINTs, so mapping two
    // points converts both corners to the main window's client coordinates.
    RECT place;
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, g_state.mainHwnd, reinterpret_cast<POINT*>(&place), 2);
    return place;
}

// Paints into a bitmap of r's size what PaintWindow paints at r, hands the
// bitmap's DC to finish for more, and copies it to dc at (0, 0).
template <typename Finish>
void PaintPart(HDC dc, const RECT& r, const MainWindowState& state, Finish finish) {
    RECT client;
    GetClientRect(state.mainHwnd, &client);
    // The bitmap is only r's size. The viewport origin of minus r's corner makes drawing at client
    // point (r.left, r.top) land at bitmap (0, 0), and anything outside r falls off the bitmap.
    // For a button at 24, 208, 144, 246 the bitmap is 120 by 38.
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, r.right - r.left, r.bottom - r.top);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    POINT origin;
    SetViewportOrgEx(memory, -r.left, -r.top, &origin);
    PaintWindow(memory, client, state);
    // Finish runs with the shift still in place, so it draws in client coordinates, as
    // DrawOwnerButton's ring does with the control's place.
    finish(memory);
    // The origin goes back before the copy, so source point (0, 0) is the bitmap's corner. The
    // copy lands at the target DC's own origin, which is the control's corner when dc belongs to a
    // control.
    SetViewportOrgEx(memory, origin.x, origin.y, nullptr);
    BitBlt(dc, 0, 0, r.right - r.left, r.bottom - r.top, memory, 0, 0, SRCCOPY);
    // The bitmap is taken out of the memory DC before it is deleted.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

}  // namespace

// The background fill covers everything first, and every later part draws over it. Transparent
// mode keeps text from painting a box behind itself.
void PaintWindow(HDC dc, const RECT& client, const MainWindowState& state) {
    SetBkMode(dc, TRANSPARENT);
    Fill(dc, client, state.colours.windowBackground);
    DrawHeader(dc, client, state);
    DrawKeyArea(dc, state);
    DrawButtons(dc, state);
    DrawStatusCard(dc, state);
    DrawFooter(dc, state);
}

// The whole client area is repainted each time, whatever the update region says. Because it is
// built off screen and copied in one step, the window does not flicker.
void OnPaint(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    PaintPart(dc, client, g_state, [](HDC) {});
    EndPaint(window, &paint);
}

// Gives the control the window's picture at its place, so it blends into the painted window behind
// it.
void PaintControlArea(HDC dc, HWND control) {
    PaintPart(dc, PlaceOf(control), g_state, [](HDC) {});
}

void DrawOwnerButton(const DRAWITEMSTRUCT& item, int id) {
    const RECT place = PlaceOf(item.hwndItem);
    // A copy of the state, so the keyboard-pressed look changes only this one paint and never the
    // shared state.
    MainWindowState state = g_state;
    if (item.itemState & ODS_SELECTED) state.pressedId = id;
    // ODS_NOFOCUSRECT is set while focus cues are hidden, so the ring then stays off.
    const bool focused = (item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT);
    // The same corners the buttons are drawn with: 8 for the language button, 10 for the others.
    const int corner = Px(state, id == HitId::Language ? 8 : 10);
    PaintPart(item.hDC, place, state, [&](HDC memory) {
        // The contrasting ring colour is used only on Apply's accent fill while no action runs.
        if (focused) FocusRing(memory, state, place, corner, id == HitId::Apply && !Busy(state));
    });
}

LRESULT StaticColours(HDC dc, HWND control) {
    // A key field that takes no input asks as a static does.
    if (control == g_state.keyEdit) return EditColours(dc);
    // Every other static control takes the managed line's colours.
    return ManagedLineColours(dc);
}

LRESULT EditColours(HDC dc) {
    // SetDCBrushColor with the stock DC brush gives the background brush without creating or
    // deleting one.
    SetTextColor(dc, g_state.busy != BusyStep::None ? g_state.colours.disabledText : g_state.colours.textPrimary);
    SetBkColor(dc, g_state.colours.inputSurface);
    SetDCBrushColor(dc, g_state.colours.inputSurface);
    return reinterpret_cast<LRESULT>(GetStockObject(DC_BRUSH));
}

LRESULT ManagedLineColours(HDC dc) {
    // The background takes the card's current fill, so the line blends into the status card.
    const COLORREF card = g_state.configured ? g_state.colours.okSurface : g_state.colours.surface;
    SetTextColor(dc, g_state.colours.textWarning);
    SetBkColor(dc, card);
    SetDCBrushColor(dc, card);
    return reinterpret_cast<LRESULT>(GetStockObject(DC_BRUSH));
}
