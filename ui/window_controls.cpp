#include "ui/window_controls.h"

#include "ui/text_catalogue.h"
#include "ui/window_layout.h"
#include "ui/window_paint.h"

namespace {

// The control's own procedure, kept aside when a procedure of ours took its place.
LRESULT CallOwnProcedure(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto own = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(control, GWLP_USERDATA));
    return CallWindowProcW(own, control, message, wParam, lParam);
}

void Subclass(HWND control, WNDPROC procedure) {
    const LONG_PTR own = SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
    SetWindowLongPtrW(control, GWLP_USERDATA, own);
}

// The window does the mouse for its buttons, as for every other area, so
// that hover, press and drag behave the same everywhere: clicks pass
// through the buttons to it.
LRESULT CALLBACK PassMouseThrough(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCHITTEST) return HTTRANSPARENT;
    return CallOwnProcedure(button, message, wParam, lParam);
}

// What the control's own procedure draws directly, outside WM_PAINT.
bool DrawsDirectly(UINT message) {
    switch (message) {
        case BM_SETCHECK:
        case BM_SETSTATE:
        case BM_CLICK:
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_ENABLE:
        case WM_SETTEXT:
        case WM_UPDATEUISTATE:
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP: return true;
        default: return false;
    }
}

// For a control the window draws: the window's picture stands where it is,
// also after the control drew itself directly, and the mouse goes past it
// to the window.
template <void (*Paint)(HDC, HWND)>
LRESULT CALLBACK DrawnByTheWindow(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCHITTEST) return HTTRANSPARENT;
    if (message == WM_ERASEBKGND) return 1;
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(control, &paint);
        Paint(dc, control);
        EndPaint(control, &paint);
        return 0;
    }
    const LRESULT result = CallOwnProcedure(control, message, wParam, lParam);
    if (DrawsDirectly(message)) InvalidateRect(control, nullptr, FALSE);
    return result;
}

HWND CreateChild(HWND parent, const wchar_t* className, DWORD style, int id) {
    return CreateWindowExW(0, className, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
}

// A control the window paints: the keyboard and screen readers find it,
// the eye sees the window's own picture.
HWND CreateUnpainted(HWND parent, const wchar_t* className, DWORD style, int id) {
    HWND control = CreateChild(parent, className, style, id);
    Subclass(control, DrawnByTheWindow<PaintControlArea>);
    return control;
}

HWND CreateButton(HWND parent, int id) {
    // BS_NOTIFY: the window hears when it takes the focus.
    HWND button = CreateChild(parent, L"BUTTON", BS_OWNERDRAW | BS_NOTIFY | WS_TABSTOP, id);
    Subclass(button, PassMouseThrough);
    return button;
}

// What WM_DRAWITEM would say of a button that Windows does not draw for us.
DRAWITEMSTRUCT DrawItemFor(HWND button, HDC dc) {
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID(button));
    item.itemAction = ODA_DRAWENTIRE;
    if (GetFocus() == button) item.itemState |= ODS_FOCUS;
    if (g_state.hideFocus) item.itemState |= ODS_NOFOCUSRECT;
    if (SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED) item.itemState |= ODS_SELECTED;
    if (!IsWindowEnabled(button)) item.itemState |= ODS_DISABLED;
    item.hwndItem = button;
    item.hDC = dc;
    GetClientRect(button, &item.rcItem);
    return item;
}

void PaintAsOwnerDrawn(HDC dc, HWND button) { DrawOwnerButton(DrawItemFor(button, dc)); }

// The default button: a real BS_DEFPUSHBUTTON, so that screen readers hear
// it is the default, drawn as the owner-drawn buttons are.
HWND CreateDefaultButton(HWND parent, int id) {
    HWND button = CreateChild(parent, L"BUTTON", BS_DEFPUSHBUTTON | BS_NOTIFY | WS_TABSTOP, id);
    Subclass(button, DrawnByTheWindow<PaintAsOwnerDrawn>);
    return button;
}

HWND CreateReadText(HWND parent) {
    return CreateUnpainted(parent, L"STATIC", SS_LEFT | SS_NOPREFIX, 0);
}

void MoveToTop(HWND control) { SetWindowPos(control, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE); }

void Place(HWND control, const RECT& r, HFONT font) {
    SetWindowPos(control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void SetText(HWND control, const wchar_t* text) { SetWindowTextW(control, text); }

}  // namespace

void CreateKeyField(HWND window) {
    g_state.keyEdit = CreateChild(window, L"EDIT", WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL, KeyEditId);
    SendMessageW(g_state.keyEdit, EM_SETPASSWORDCHAR, KeyMaskCharacter, 0);
    Place(g_state.keyEdit, Scaled(g_state, KeyEditRect), g_state.KeyFont);
}

void CreateControls(HWND window) {
    // Screen readers read the controls in this order, as the eye reads the
    // window: the subtitle, then the label just before the field it names.
    g_state.keyLabel = CreateUnpainted(window, L"STATIC", SS_LEFT, KeyLabelId);
    MoveToTop(g_state.keyLabel);
    g_state.subtitleLabel = CreateReadText(window);
    MoveToTop(g_state.subtitleLabel);
    g_state.showKeyBox = CreateUnpainted(window, L"BUTTON", BS_CHECKBOX | BS_NOTIFY | WS_TABSTOP, ShowKeyBoxId);
    g_state.applyButton = CreateDefaultButton(window, ApplyButtonId);
    g_state.resetButton = CreateButton(window, ResetButtonId);
    g_state.openButton = CreateButton(window, OpenButtonId);
    g_state.languageButton = CreateButton(window, LanguageButtonId);
    g_state.statusLabel = CreateUnpainted(window, L"STATIC", SS_LEFT | SS_NOPREFIX, StatusTextId);
    g_state.managedLabel = CreateChild(window, L"STATIC", SS_RIGHT | SS_CENTERIMAGE | SS_NOPREFIX | SS_ENDELLIPSIS,
                                       ManagedLabelId);
    ShowWindow(g_state.managedLabel, SW_HIDE);
    g_state.footerLabel = CreateReadText(window);
    g_state.versionLabel = CreateReadText(window);
    g_state.gatewayLabel = CreateReadText(window);
    PlaceControls();
    NameControls();
}

void PlaceControls() {
    MainWindowState& s = g_state;
    Place(s.keyLabel, Scaled(s, KeyLabelRect), s.SmallFont);
    Place(s.keyEdit, Scaled(s, KeyEditRect), s.KeyFont);
    Place(s.showKeyBox, s.showKeyRect, s.SmallFont);
    Place(s.applyButton, s.applyRect, s.ButtonFont);
    Place(s.resetButton, s.resetRect, s.ButtonFont);
    Place(s.openButton, s.openRect, s.ButtonFont);
    Place(s.languageButton, s.languageRect, s.SmallFont);
    Place(s.statusLabel, Scaled(s, StatusTextRect), s.BodyFont);
    Place(s.managedLabel, Scaled(s, ManagedLabelRect), s.SmallFont);
    Place(s.subtitleLabel, Scaled(s, SubtitleRect), s.SmallFont);
    Place(s.footerLabel, s.footerRect, s.SmallFont);
    Place(s.versionLabel, Scaled(s, VersionRect), s.SmallFont);
    Place(s.gatewayLabel, Scaled(s, GatewayLineRect), s.SmallFont);
}

void NameControls() {
    SetText(g_state.keyLabel, UiText("key_name"));
    SetText(g_state.showKeyBox, UiText("show_name"));
    SetText(g_state.applyButton, UiText("login_name"));
    SetText(g_state.resetButton, UiText("reset_name"));
    SetText(g_state.openButton, UiText("open_name"));
    // Named for what it switches to, while it shows the short form.
    SetText(g_state.languageButton, UiText("lang_name"));
    SetText(g_state.subtitleLabel, UiText("sub"));
    SetText(g_state.footerLabel, UiText("footer"));
    SetText(g_state.versionLabel, VersionText);
    SetText(g_state.gatewayLabel, UiText("gw"));
    UpdateStatusText();
}

const wchar_t* BusyText(BusyStep step) {
    switch (step) {
        case BusyStep::CheckingKey: return UiText("busy_key");
        case BusyStep::Writing: return UiText("busy_write");
        case BusyStep::Removing: return UiText("busy_reset");
        case BusyStep::None: break;
    }
    return L"";
}

// A screen reader hears a text that changes where the focus is not only
// when it is told.
void Announce(HWND control) { NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, control, OBJID_CLIENT, CHILDID_SELF); }

void UpdateStatusText() {
    WString text = WString(UiText("status_name")) + L": ";
    if (g_state.busy != BusyStep::None) {
        text += BusyText(g_state.busy);
    } else {
        text += g_state.statusText;
        if (!g_state.keyLine.empty()) text += L" \u2014 " + ShownKeyLine(g_state.keyLine, g_state.showKey);
    }
    // A control's text is a trip to the window system: only on a change.
    if (!g_state.statusLabel || text == g_state.statusLabelText) return;
    g_state.statusLabelText = text;
    SetText(g_state.statusLabel, text.c_str());
    Announce(g_state.statusLabel);
}

void ShowManagedLine() {
    const WString& line = g_state.managedLine;
    if (!g_state.managedLabel || line == g_state.managedLineText) return;
    g_state.managedLineText = line;
    SetWindowTextW(g_state.managedLabel, line.c_str());
    ShowWindow(g_state.managedLabel, line.empty() ? SW_HIDE : SW_SHOWNA);
    if (!line.empty()) Announce(g_state.managedLabel);
}

void FillKeyField() {
    if (g_state.savedKey.empty() || GetWindowTextLengthW(g_state.keyEdit) != 0) return;
    SetWindowTextW(g_state.keyEdit, g_state.savedKey.c_str());
    // Typing or pasting a new key replaces the stored one.
    SendMessageW(g_state.keyEdit, EM_SETSEL, 0, -1);
}

void ClearKeyField() {
    SetWindowTextW(g_state.keyEdit, L"");
    SendMessageW(g_state.keyEdit, EM_SETPASSWORDCHAR, KeyMaskCharacter, 0);
    SendMessageW(g_state.showKeyBox, BM_SETCHECK, BST_UNCHECKED, 0);
    InvalidateRect(g_state.keyEdit, nullptr, TRUE);
}

void EnableInput(bool enabled) {
    for (HWND control : {g_state.keyEdit, g_state.showKeyBox, g_state.applyButton, g_state.resetButton,
                         g_state.openButton, g_state.languageButton}) {
        if (control) EnableWindow(control, enabled);
    }
}

int HitIdOfControl(int controlId) {
    switch (controlId) {
        case ApplyButtonId: return HitId::Apply;
        case ResetButtonId: return HitId::Reset;
        case OpenButtonId: return HitId::OpenClaude;
        case LanguageButtonId: return HitId::Language;
        case ShowKeyBoxId: return HitId::ShowKey;
        default: return HitId::None;
    }
}

void RestoreFocus() {
    HWND target = g_state.focusedControl && IsWindow(g_state.focusedControl) ? g_state.focusedControl : g_state.keyEdit;
    if (target) SetFocus(target);
}
