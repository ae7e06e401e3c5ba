#include "ui/window_proc.h"

#include "engine/apply_workflow.h"
#include "engine/reset_workflow.h"
#include "engine/status.h"
#include "host/desktop_launcher.h"
#include "host/handles.h"
#include "ui/text_catalogue.h"

#include <windowsx.h>

namespace {

constexpr UINT LineFlags = DT_SINGLELINE | DT_VCENTER;
constexpr UINT CentredFlags = LineFlags | DT_CENTER;
constexpr UINT RightFlags = LineFlags | DT_RIGHT;

RECT Rect(int left, int top, int right, int bottom) { return RECT{left, top, right, bottom}; }

void StoreLayout(MainWindowState& state) {
    state.headerRect = Rect(0, 0, 440, 88);
    state.languageRect = Rect(368, 28, 416, 54);
    state.showKeyRect = Rect(24, 172, 144, 194);
    state.applyRect = Rect(24, 208, 144, 246);
    state.resetRect = Rect(154, 208, 242, 246);
    state.openRect = Rect(252, 208, 416, 246);
    state.statusCard = Rect(24, 264, 416, 336);
    state.footerRect = Rect(24, 348, 416, 404);
}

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

void DrawButton(HDC dc, HFONT font, const RECT& r, const wchar_t* text, bool primary, bool hover, bool pressed) {
    COLORREF fill = primary ? Palette::Accent : Palette::Surface;
    if (pressed) {
        fill = primary ? Palette::AccentPressed : Palette::SurfacePressed;
    } else if (hover) {
        fill = primary ? Palette::AccentHover : Palette::SurfaceHover;
    }
    FillRounded(dc, r, 10, fill);
    if (!primary) OutlineRounded(dc, r, 10, Palette::Outline);
    Text(dc, text, r, font, primary ? Palette::White : Palette::TextSecondary, CentredFlags);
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
        DrawButton(dc, state.ButtonFont, button.rect, UiText(button.label), button.id == HitId::Apply,
                   state.hoverId == button.id, state.pressedId == button.id);
    }
}

void DrawHeader(HDC dc, const RECT& client, const MainWindowState& state) {
    Fill(dc, state.headerRect, Palette::HeaderBackground);
    Fill(dc, Rect(0, 87, client.right, 88), Palette::Outline);
    const RECT logo = Rect(24, 22, 64, 62);
    if (state.logoIcon) {
        DrawIconEx(dc, logo.left, logo.top, state.logoIcon, 40, 40, 0, nullptr, DI_NORMAL);
    } else {
        FillRounded(dc, logo, 10, Palette::LogoSurface);
        OutlineRounded(dc, logo, 10, Palette::Outline);
        const wchar_t letter[] = {WindowTitle[0], L'\0'};
        Text(dc, letter, logo, state.LogoFont, Palette::Accent, CentredFlags);
    }
    const int textRight = state.languageRect.left - 8;
    Text(dc, WindowTitle, Rect(76, 22, textRight, 48), state.TitleFont, Palette::TextPrimary, LineFlags);
    Text(dc, UiText("sub"), Rect(76, 48, textRight, 70), state.SmallFont, Palette::TextMuted, LineFlags);

    const bool hover = state.hoverId == HitId::Language;
    FillRounded(dc, state.languageRect, 8, hover ? Palette::SurfaceHover : Palette::Surface);
    OutlineRounded(dc, state.languageRect, 8, Palette::Outline);
    Text(dc, UiText("lang"), state.languageRect, state.SmallFont, hover ? Palette::TextPrimary : Palette::TextSecondary,
         CentredFlags);
}

void DrawKeyArea(HDC dc, const MainWindowState& state) {
    Text(dc, UiText("key"), Rect(24, 104, 416, 122), state.SmallFont, Palette::TextSecondary, LineFlags);
    OutlineRounded(dc, Rect(23, 130, 417, 166), 8, Palette::Outline);

    const RECT& hit = state.showKeyRect;
    const RECT box = Rect(hit.left, hit.top + 3, hit.left + 16, hit.top + 19);
    FillRounded(dc, box, 4, Palette::Surface);
    OutlineRounded(dc, box, 4, state.showKey ? Palette::Accent : Palette::Outline);
    if (state.showKey) Text(dc, L"\u2713", box, state.SmallFont, Palette::Accent, CentredFlags);
    Text(dc, UiText("show"), Rect(hit.left + 22, hit.top, hit.right + 40, hit.bottom), state.SmallFont,
         Palette::TextMuted, LineFlags);
}

void DrawStatusCard(HDC dc, const MainWindowState& state) {
    const RECT& card = state.statusCard;
    FillRounded(dc, card, 10, state.configured ? Palette::OkSurface : Palette::Surface);
    OutlineRounded(dc, card, 10, state.configured ? Palette::OkOutline : Palette::Outline);
    Text(dc, UiText("status"), Rect(card.left + 14, card.top + 10, card.right - 14, card.top + 28), state.SmallFont,
         Palette::TextMuted, LineFlags);
    Text(dc, L"\u25CF", Rect(card.left + 14, card.top + 36, card.left + 26, card.top + 48), state.SmallFont,
         state.configured ? Palette::OkDot : Palette::TextMuted, CentredFlags);
    Text(dc, state.statusText.c_str(), Rect(card.left + 28, card.top + 32, card.right - 14, card.top + 50),
         state.BodyFont, state.configured ? Palette::TextPrimary : Palette::TextSecondary, LineFlags);
    if (!state.keyLine.empty()) {
        Text(dc, ShownKeyLine(state.keyLine, state.showKey).c_str(),
             Rect(card.left + 28, card.top + 48, card.right - 14, card.bottom - 8), state.SmallFont, Palette::TextMuted,
             LineFlags);
    }
}

void DrawFooter(HDC dc, const MainWindowState& state) {
    Text(dc, UiText("footer"), state.footerRect, state.SmallFont, Palette::TextFooter, DT_WORDBREAK);
    Text(dc, VersionText, Rect(24, 424, 80, 444), state.SmallFont, Palette::TextVersion, LineFlags);
    Text(dc, UiText("gw"), Rect(94, 424, 416, 444), state.SmallFont, Palette::TextGateway, RightFlags);
}

// --- messages --------------------------------------------------------------

void OnCreate(HWND window) {
    g_state.mainHwnd = window;
    StoreLayout(g_state);
    g_state.keyEdit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_PASSWORD | ES_AUTOHSCROLL, 30, 136,
                                      380, 24, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(KeyEditId)),
                                      GetModuleHandleW(nullptr), nullptr);
    SendMessageW(g_state.keyEdit, WM_SETFONT, reinterpret_cast<WPARAM>(g_state.KeyFont), TRUE);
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

void RunAction(int id) {
    switch (id) {
        case HitId::Apply: RunApply(); break;
        case HitId::Reset: ResetWorkflow(); break;
        case HitId::Language: ToggleLanguage(); break;
        case HitId::ShowKey: ToggleShowKey(); break;
        case HitId::OpenClaude: OpenDesktop(); break;
        default: break;
    }
}

void OnButtonUp(HWND window, int x, int y) {
    const int id = HitTest(g_state, x, y);
    const int was = g_state.pressedId;
    g_state.pressedId = HitId::None;
    ReleaseCapture();
    InvalidateAll(window);
    if (id != HitId::None && id == was) RunAction(id);
}

void OnMouseLeave(HWND window) {
    g_state.hoverId = HitId::None;
    g_state.pressedId = HitId::None;
    InvalidateAll(window);
}

LRESULT OnEditColour(HDC dc) {
    SetTextColor(dc, Palette::TextPrimary);
    SetBkColor(dc, Palette::InputSurface);
    return reinterpret_cast<LRESULT>(g_state.editBrush);
}

}  // namespace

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
        case WM_KEYDOWN: if (wParam == VK_RETURN) RunApply(); return 0;
        case WM_CTLCOLOREDIT: return OnEditColour(reinterpret_cast<HDC>(wParam));
        case WM_MOUSEMOVE: OnMouseMove(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
        case WM_LBUTTONDOWN: OnButtonDown(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
        case WM_LBUTTONUP: OnButtonUp(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
        case WM_MOUSELEAVE: OnMouseLeave(window); return 0;
        default: return DefWindowProcW(window, message, wParam, lParam);
    }
}
