#include "ui/window_proc.h"

#include "engine/apply_workflow.h"
#include "engine/reset_workflow.h"
#include "engine/status.h"
#include "host/desktop_launcher.h"
#include "host/handles.h"
#include "ui/startup.h"
#include "ui/text_catalogue.h"

#include <windowsx.h>

namespace {

constexpr UINT LineFlags = DT_SINGLELINE | DT_VCENTER;
constexpr UINT CentredFlags = LineFlags | DT_CENTER;
constexpr UINT RightFlags = LineFlags | DT_RIGHT;

// Sizes are given for 96 DPI; these scale them to the state's DPI.
int Px(const MainWindowState& state, int value) { return ScaleForDpi(value, state.dpi); }

RECT Rect(const MainWindowState& state, int left, int top, int right, int bottom) {
    return RECT{Px(state, left), Px(state, top), Px(state, right), Px(state, bottom)};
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

const RECT KeyEditRect{30, 136, 410, 160};
// The right part of the status card's heading row.
const RECT ManagedLabelRect{144, 274, 402, 292};

void TrackLeave(HWND window) {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = window;
    TrackMouseEvent(&track);
}

void InvalidateAll(HWND window) { InvalidateRect(window, nullptr, FALSE); }

// --- drawing ---------------------------------------------------------------

void Fill(HDC dc, const RECT& r, COLORREF colour) {
    GdiObject brush(CreateSolidBrush(colour));
    FillRect(dc, &r, static_cast<HBRUSH>(brush.Get()));
}

void FillRounded(HDC dc, const RECT& r, int corner, COLORREF colour) {
    GdiObject brush(CreateSolidBrush(colour));
    GdiObject pen(CreatePen(PS_SOLID, 1, colour));
    SelectedObject selectedBrush(dc, brush.Get());
    SelectedObject selectedPen(dc, pen.Get());
    RoundRect(dc, r.left, r.top, r.right, r.bottom, corner, corner);
}

void OutlineRounded(HDC dc, const RECT& r, int corner, COLORREF colour) {
    GdiObject pen(CreatePen(PS_SOLID, 1, colour));
    SelectedObject selectedBrush(dc, GetStockObject(NULL_BRUSH));
    SelectedObject selectedPen(dc, pen.Get());
    RoundRect(dc, r.left, r.top, r.right, r.bottom, corner, corner);
}

void Text(HDC dc, const wchar_t* text, RECT r, HFONT font, COLORREF colour, UINT flags) {
    SelectedObject selectedFont(dc, font);
    SetTextColor(dc, colour);
    DrawTextW(dc, text, -1, &r, flags);
}

void DrawButton(HDC dc, const MainWindowState& state, const RECT& r, const wchar_t* text, bool primary, bool hover,
                bool pressed) {
    COLORREF fill = primary ? Palette::Accent : Palette::Surface;
    if (pressed) {
        fill = primary ? Palette::AccentPressed : Palette::SurfacePressed;
    } else if (hover) {
        fill = primary ? Palette::AccentHover : Palette::SurfaceHover;
    }
    FillRounded(dc, r, Px(state, 10), fill);
    if (!primary) OutlineRounded(dc, r, Px(state, 10), Palette::Outline);
    Text(dc, text, r, state.ButtonFont, primary ? Palette::White : Palette::TextSecondary, CentredFlags);
}

void DrawButtons(HDC dc, const MainWindowState& state) {
    const struct {
        const RECT& rect;
        const char* label;
        int id;
    } buttons[] = {{state.applyRect, "login", HitId::Apply},
                   {state.resetRect, "reset", HitId::Reset},
                   {state.openRect, "open", HitId::OpenClaude}};
    for (const auto& button : buttons) {
        DrawButton(dc, state, button.rect, UiText(button.label), button.id == HitId::Apply, state.hoverId == button.id,
                   state.pressedId == button.id);
    }
}

void DrawHeader(HDC dc, const RECT& client, const MainWindowState& state) {
    Fill(dc, state.headerRect, Palette::HeaderBackground);
    Fill(dc, RECT{0, Px(state, 87), client.right, Px(state, 88)}, Palette::Outline);
    const RECT logo = Rect(state, 24, 22, 64, 62);
    if (state.logoIcon) {
        DrawIconEx(dc, logo.left, logo.top, state.logoIcon, logo.right - logo.left, logo.bottom - logo.top, 0, nullptr,
                   DI_NORMAL);
    } else {
        FillRounded(dc, logo, Px(state, 10), Palette::LogoSurface);
        OutlineRounded(dc, logo, Px(state, 10), Palette::Outline);
        const wchar_t letter[] = {WindowTitle[0], L'\0'};
        Text(dc, letter, logo, state.LogoFont, Palette::Accent, CentredFlags);
    }
    const int textRight = state.languageRect.left - Px(state, 8);
    Text(dc, WindowTitle, RECT{Px(state, 76), Px(state, 22), textRight, Px(state, 48)}, state.TitleFont,
         Palette::TextPrimary, LineFlags);
    Text(dc, UiText("sub"), RECT{Px(state, 76), Px(state, 48), textRight, Px(state, 70)}, state.SmallFont,
         Palette::TextMuted, LineFlags);

    const bool hover = state.hoverId == HitId::Language;
    FillRounded(dc, state.languageRect, Px(state, 8), hover ? Palette::SurfaceHover : Palette::Surface);
    OutlineRounded(dc, state.languageRect, Px(state, 8), Palette::Outline);
    Text(dc, UiText("lang"), state.languageRect, state.SmallFont, hover ? Palette::TextPrimary : Palette::TextSecondary,
         CentredFlags);
}

void DrawKeyArea(HDC dc, const MainWindowState& state) {
    Text(dc, UiText("key"), Rect(state, 24, 104, 416, 122), state.SmallFont, Palette::TextSecondary, LineFlags);
    OutlineRounded(dc, Rect(state, 23, 130, 417, 166), Px(state, 8), Palette::Outline);

    const RECT& hit = state.showKeyRect;
    const RECT box{hit.left, hit.top + Px(state, 3), hit.left + Px(state, 16), hit.top + Px(state, 19)};
    FillRounded(dc, box, Px(state, 4), Palette::Surface);
    OutlineRounded(dc, box, Px(state, 4), state.showKey ? Palette::Accent : Palette::Outline);
    if (state.showKey) Text(dc, L"\u2713", box, state.SmallFont, Palette::Accent, CentredFlags);
    Text(dc, UiText("show"), RECT{hit.left + Px(state, 22), hit.top, hit.right + Px(state, 40), hit.bottom},
         state.SmallFont, Palette::TextMuted, LineFlags);
}

void DrawStatusCard(HDC dc, const MainWindowState& state) {
    const RECT& card = state.statusCard;
    const auto px = [&state](int value) { return Px(state, value); };
    FillRounded(dc, card, px(10), state.configured ? Palette::OkSurface : Palette::Surface);
    OutlineRounded(dc, card, px(10), state.configured ? Palette::OkOutline : Palette::Outline);
    Text(dc, UiText("status"), RECT{card.left + px(14), card.top + px(10), card.right - px(14), card.top + px(28)},
         state.SmallFont, Palette::TextMuted, LineFlags);
    Text(dc, L"\u25CF", RECT{card.left + px(14), card.top + px(36), card.left + px(26), card.top + px(48)},
         state.SmallFont, state.configured ? Palette::OkDot : Palette::TextMuted, CentredFlags);
    Text(dc, state.statusText.c_str(),
         RECT{card.left + px(28), card.top + px(32), card.right - px(14), card.top + px(50)}, state.BodyFont,
         state.configured ? Palette::TextPrimary : Palette::TextSecondary, LineFlags);
    if (!state.keyLine.empty()) {
        Text(dc, ShownKeyLine(state.keyLine, state.showKey).c_str(),
             RECT{card.left + px(28), card.top + px(48), card.right - px(14), card.bottom - px(8)}, state.SmallFont,
             Palette::TextMuted, LineFlags);
    }
}

void DrawFooter(HDC dc, const MainWindowState& state) {
    Text(dc, UiText("footer"), state.footerRect, state.SmallFont, Palette::TextFooter, DT_WORDBREAK);
    Text(dc, VersionText, Rect(state, 24, 424, 80, 444), state.SmallFont, Palette::TextVersion, LineFlags);
    Text(dc, UiText("gw"), Rect(state, 94, 424, 416, 444), state.SmallFont, Palette::TextGateway, RightFlags);
}

// --- messages --------------------------------------------------------------

// Puts the key edit where the layout says, with the key font.
void PlaceKeyEdit() {
    const RECT r = Rect(g_state, KeyEditRect.left, KeyEditRect.top, KeyEditRect.right, KeyEditRect.bottom);
    SetWindowPos(g_state.keyEdit, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(g_state.keyEdit, WM_SETFONT, reinterpret_cast<WPARAM>(g_state.KeyFont), TRUE);
}

void PlaceManagedLabel() {
    const RECT r = Rect(g_state, ManagedLabelRect.left, ManagedLabelRect.top, ManagedLabelRect.right,
                        ManagedLabelRect.bottom);
    SetWindowPos(g_state.managedLabel, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(g_state.managedLabel, WM_SETFONT, reinterpret_cast<WPARAM>(g_state.SmallFont), TRUE);
}

HWND CreateChild(HWND parent, const wchar_t* className, DWORD style, int id) {
    return CreateWindowExW(0, className, L"", WS_CHILD | style, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
}

// Fonts and layout for dpi.
void AdoptDpi(UINT dpi) {
    if (dpi != g_state.dpi) {
        g_state.dpi = dpi;
        RecreateFonts();
    }
    StoreLayout(g_state);
}

void OnCreate(HWND window) {
    g_state.mainHwnd = window;
    AdoptDpi(WindowDpi(window));
    g_state.keyEdit = CreateChild(window, L"EDIT", WS_VISIBLE | ES_PASSWORD | ES_AUTOHSCROLL, KeyEditId);
    g_state.managedLabel =
        CreateChild(window, L"STATIC", SS_RIGHT | SS_CENTERIMAGE | SS_NOPREFIX | SS_ENDELLIPSIS, ManagedLabelId);
    PlaceKeyEdit();
    PlaceManagedLabel();
    SendMessageW(g_state.keyEdit, EM_SETPASSWORDCHAR, KeyMaskCharacter, 0);
    RefreshStatus();
    SetFocus(g_state.keyEdit);
    TrackLeave(window);
}

void OnPaint(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    PaintWindow(memory, client, g_state);
    BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    EndPaint(window, &paint);
}

void OnMouseMove(HWND window, int x, int y) {
    const int id = HitTest(g_state, x, y);
    if (id != g_state.hoverId) {
        g_state.hoverId = id;
        InvalidateAll(window);
    }
    TrackLeave(window);
    SetCursor(LoadCursorW(nullptr, id != HitId::None ? IDC_HAND : IDC_ARROW));
}

void OnButtonDown(HWND window, int x, int y) {
    g_state.pressedId = HitTest(g_state, x, y);
    if (g_state.pressedId == HitId::None) return;
    SetCapture(window);
    InvalidateAll(window);
}

// An action waits with the window alive, and a message that another program
// sends meanwhile reaches this procedure: it must not start a second one.
bool actionRunning = false;

void ToggleLanguage() {
    g_state.UiLanguage ^= 1;
    RefreshStatus();
}

void ToggleShowKey() {
    const bool wasShown = g_state.showKey;
    g_state.showKey = !wasShown;
    SendMessageW(g_state.keyEdit, EM_SETPASSWORDCHAR, wasShown ? KeyMaskCharacter : 0, 0);
    InvalidateRect(g_state.keyEdit, nullptr, TRUE);
    InvalidateAll(g_state.mainHwnd);
}

void OnButtonUp(HWND window, int x, int y) {
    const int id = HitTest(g_state, x, y);
    const int was = g_state.pressedId;
    g_state.pressedId = HitId::None;
    ReleaseCapture();
    InvalidateAll(window);
    if (id != HitId::None && id == was) RunAction(id);
}

// Moved to a display of another DPI: new fonts and layout, and the size
// and place that Windows suggests.
void OnDpiChanged(HWND window, UINT dpi, const RECT& suggested) {
    AdoptDpi(dpi);
    PlaceKeyEdit();
    PlaceManagedLabel();
    SetWindowPos(window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateAll(window);
}

void OnMouseLeave(HWND window) {
    g_state.hoverId = HitId::None;
    g_state.pressedId = HitId::None;
    InvalidateAll(window);
}

// The managed line stands on the status card, in its colour.
LRESULT OnStaticColour(HDC dc) {
    SetTextColor(dc, Palette::TextWarning);
    const COLORREF card = g_state.configured ? Palette::OkSurface : Palette::Surface;
    SetBkColor(dc, card);
    SetDCBrushColor(dc, card);
    return reinterpret_cast<LRESULT>(GetStockObject(DC_BRUSH));
}

LRESULT OnEditColour(HDC dc) {
    SetTextColor(dc, Palette::TextPrimary);
    SetBkColor(dc, Palette::InputSurface);
    return reinterpret_cast<LRESULT>(g_state.editBrush);
}

}  // namespace

void RunAction(int id) {
    if (actionRunning) return;
    actionRunning = true;
    switch (id) {
        case HitId::Apply: RunApply(); break;
        case HitId::Reset: ResetWorkflow(); break;
        case HitId::Language: ToggleLanguage(); break;
        case HitId::ShowKey: ToggleShowKey(); break;
        case HitId::OpenClaude: OpenDesktop(); break;
        default: break;
    }
    actionRunning = false;
}

void PaintWindow(HDC dc, const RECT& client, const MainWindowState& state) {
    SetBkMode(dc, TRANSPARENT);
    Fill(dc, client, Palette::WindowBackground);
    DrawHeader(dc, client, state);
    DrawKeyArea(dc, state);
    DrawButtons(dc, state);
    DrawStatusCard(dc, state);
    DrawFooter(dc, state);
}

int HitTest(const MainWindowState& state, int x, int y) {
    const POINT point{x, y};
    const std::pair<const RECT*, int> areas[] = {
        {&state.languageRect, HitId::Language}, {&state.applyRect, HitId::Apply}, {&state.resetRect, HitId::Reset},
        {&state.openRect, HitId::OpenClaude},   {&state.showKeyRect, HitId::ShowKey},
    };
    for (const auto& [rect, id] : areas) {
        if (PtInRect(rect, point)) return id;
    }
    return HitId::None;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: OnCreate(window); return 0;
        case WM_DESTROY: PostQuitMessage(0); return 0;
        case WM_PAINT: OnPaint(window); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_KEYDOWN: if (wParam == VK_RETURN) RunAction(HitId::Apply); return 0;
        case WM_CTLCOLOREDIT: return OnEditColour(reinterpret_cast<HDC>(wParam));
        case WM_CTLCOLORSTATIC: return OnStaticColour(reinterpret_cast<HDC>(wParam));
        case WM_MOUSEMOVE: OnMouseMove(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
        case WM_LBUTTONDOWN: OnButtonDown(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
        case WM_LBUTTONUP: OnButtonUp(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
        case WM_MOUSELEAVE: OnMouseLeave(window); return 0;
        case WM_DPICHANGED: OnDpiChanged(window, HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam)); return 0;
        default: return DefWindowProcW(window, message, wParam, lParam);
    }
}
