#include "ui/window_controls.h"

#include "ui/text_catalogue.h"
#include "ui/window_layout.h"
#include "ui/window_paint.h"

#include <oleacc.h>

namespace {

// Where a screen reader speaks a changed text wherever the focus is: the
// status text is a polite live region. Microsoft's Win32 way: annotate it
// with LiveSetting_Property_GUID through IAccPropServices::SetHwndProp,
// then raise EVENT_OBJECT_LIVEREGIONCHANGED when it changes.
constexpr GUID LiveSettingProperty = {0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
constexpr CLSID AccPropServicesClass = {0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
constexpr IID AccPropServicesInterface = {0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
constexpr LONG LivePolite = 1;

// The annotation service, kept to take the mark off again; null where
// the system has none.
IAccPropServices* liveRegionService = nullptr;

// COM through ole32 from the system folder, found when first needed: linked
// by name it would be loaded before the first paint.
IAccPropServices* CreateAccPropServices() {
    HMODULE ole = LoadLibraryExW(L"ole32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!ole) return nullptr;
    using Initialize = HRESULT(WINAPI*)(void*, DWORD);
    using Create = HRESULT(WINAPI*)(REFCLSID, IUnknown*, DWORD, REFIID, void**);
    const auto initialize = reinterpret_cast<Initialize>(reinterpret_cast<void*>(GetProcAddress(ole, "CoInitializeEx")));
    const auto create = reinterpret_cast<Create>(reinterpret_cast<void*>(GetProcAddress(ole, "CoCreateInstance")));
    if (!initialize || !create || FAILED(initialize(nullptr, COINIT_APARTMENTTHREADED))) return nullptr;
    void* service = nullptr;
    if (FAILED(create(AccPropServicesClass, nullptr, CLSCTX_INPROC_SERVER, AccPropServicesInterface, &service))) {
        return nullptr;
    }
    return static_cast<IAccPropServices*>(service);
}

void MarkLiveRegion(HWND control) {
    if (!liveRegionService) liveRegionService = CreateAccPropServices();
    if (!liveRegionService) return;
    VARIANT polite;
    polite.vt = VT_I4;
    polite.lVal = LivePolite;
    liveRegionService->SetHwndProp(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, LiveSettingProperty, polite);
}

// The key field, Show key and the buttons, but except, take input, or none.
void EnableInput(bool enabled, HWND except = nullptr) {
    for (HWND control : {g_state.keyEdit, g_state.showKeyBox, g_state.applyButton, g_state.resetButton,
                         g_state.openButton, g_state.languageButton}) {
        if (control && control != except) EnableWindow(control, enabled);
    }
}

// Apply's name: "Stop waiting" while the wait may be stopped.
const wchar_t* ApplyButtonName() { return UiText(MayStopWaiting(g_state.busy) ? "stop_name" : "login_name"); }

// The control that holds the focus while an action runs; null otherwise.
HWND BusyFocusHolder() {
    if (g_state.busy == BusyStep::None) return nullptr;
    return MayStopWaiting(g_state.busy) ? g_state.applyButton : g_state.statusLabel;
}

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

// Each control is a group of its own, so that the arrow keys never take the
// focus to a text that cannot show it.
HWND CreateChild(HWND parent, const wchar_t* className, DWORD style, int id) {
    return CreateWindowExW(0, className, L"", WS_CHILD | WS_VISIBLE | WS_GROUP | style, 0, 0, 0, 0, parent,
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

void PaintAsOwnerDrawn(HDC dc, HWND button) {
    DrawOwnerButton(DrawItemFor(button, dc), HitIdOfControl(GetDlgCtrlID(button)));
}

// The dialog keys make whichever push button has the focus the default,
// and take it from the others; Apply stays the default whatever has it.
LRESULT CALLBACK StaysTheDefault(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == BM_SETSTYLE) wParam = (wParam & ~static_cast<WPARAM>(BS_TYPEMASK)) | BS_DEFPUSHBUTTON;
    return DrawnByTheWindow<PaintAsOwnerDrawn>(button, message, wParam, lParam);
}

// The default button: a real BS_DEFPUSHBUTTON, so that screen readers hear
// it is the default, drawn as the owner-drawn buttons are.
HWND CreateDefaultButton(HWND parent, int id) {
    HWND button = CreateChild(parent, L"BUTTON", BS_DEFPUSHBUTTON | BS_NOTIFY | WS_TABSTOP, id);
    Subclass(button, StaysTheDefault);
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
    // Tab and screen readers follow this order, as the eye reads the window:
    // the subtitle and the language button beside it, then the label just
    // before the field it names. The field is there already.
    g_state.keyLabel = CreateUnpainted(window, L"STATIC", SS_LEFT, KeyLabelId);
    MoveToTop(g_state.keyLabel);
    g_state.languageButton = CreateButton(window, LanguageButtonId);
    MoveToTop(g_state.languageButton);
    g_state.subtitleLabel = CreateReadText(window);
    MoveToTop(g_state.subtitleLabel);
    g_state.showKeyBox = CreateUnpainted(window, L"BUTTON", BS_CHECKBOX | BS_NOTIFY | WS_TABSTOP, ShowKeyBoxId);
    g_state.applyButton = CreateDefaultButton(window, ApplyButtonId);
    g_state.resetButton = CreateButton(window, ResetButtonId);
    g_state.openButton = CreateButton(window, OpenButtonId);
    g_state.statusLabel = CreateUnpainted(window, L"STATIC", SS_LEFT | SS_NOPREFIX, StatusTextId);
    MarkLiveRegion(g_state.statusLabel);
    g_state.managedLabel = CreateChild(window, L"STATIC", SS_RIGHT | SS_CENTERIMAGE | SS_NOPREFIX | SS_ENDELLIPSIS,
                                       ManagedLabelId);
    MarkLiveRegion(g_state.managedLabel);
    ShowWindow(g_state.managedLabel, SW_HIDE);
    g_state.footerLabel = CreateReadText(window);
    g_state.versionLabel = CreateReadText(window);
    g_state.gatewayLabel = CreateReadText(window);
    PlaceControls();
    NameControls();
}

void ForgetControls() {
    if (!liveRegionService) return;
    MSAAPROPID live = LiveSettingProperty;
    liveRegionService->ClearHwndProps(g_state.statusLabel, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, &live, 1);
    liveRegionService->Release();
    liveRegionService = nullptr;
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
    SetText(g_state.applyButton, ApplyButtonName());
    SetText(g_state.resetButton, UiText("reset_name"));
    SetText(g_state.openButton, UiText("open_name"));
    // Named for what it switches to, while it shows the short form.
    SetText(g_state.languageButton, UiText("lang_name"));
    SetText(g_state.subtitleLabel, UiText("sub"));
    SetText(g_state.footerLabel, UiText("footer"));
    SetText(g_state.versionLabel, VersionText);
    SetText(g_state.gatewayLabel, UiText("gw"));
    UpdateStatusText(StatusSpeech::Quiet);
}

namespace {

// A changed name is spoken for the focused control; a live region's change
// wherever the focus is. Only the status and the managed line are live
// regions.
void AnnounceLive(HWND liveRegion) {
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, liveRegion, OBJID_CLIENT, CHILDID_SELF);
    NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, liveRegion, OBJID_CLIENT, CHILDID_SELF);
}

// The key line as it is read aloud: always masked, whatever the eyes are
// shown, and the hidden part read as one word rather than as its dots.
WString SpokenKeyLine(const WString& keyLine) {
    const WString key = keyLine.substr(std::size(KeyLinePrefix) - 1);
    const WString hidden = UiText("key_hidden");
    const WString spoken = key.size() < MaskedKeyMinimum ? hidden
                                                         : key.substr(0, 6) + L" " + hidden + L" " + key.substr(key.size() - 4);
    return KeyLinePrefix + spoken;
}

}  // namespace

void UpdateStatusText(StatusSpeech speech) {
    WString text = WString(UiText("status_name")) + L": ";
    if (g_state.busy != BusyStep::None) {
        text += BusyText(g_state.busy);
    } else {
        text += g_state.statusText;
        if (!g_state.keyLine.empty()) text += L" \u2014 " + SpokenKeyLine(g_state.keyLine);
    }
    // A control's text is a trip to the window system: only on a change.
    if (!g_state.statusLabel || text == g_state.statusLabelText) return;
    g_state.statusLabelText = text;
    SetText(g_state.statusLabel, text.c_str());
    // A step that puts the focus on the status is read by the focus: said
    // by the live region too, it would be heard twice.
    const bool readByFocus = g_state.busy != BusyStep::None && BusyFocusHolder() == g_state.statusLabel;
    if (speech == StatusSpeech::Announced && !readByFocus) AnnounceLive(g_state.statusLabel);
}

void ShowManagedLine() {
    const WString& line = g_state.managedLine;
    if (!g_state.managedLabel || line == g_state.managedLineText) return;
    g_state.managedLineText = line;
    SetWindowTextW(g_state.managedLabel, line.c_str());
    ShowWindow(g_state.managedLabel, line.empty() ? SW_HIDE : SW_SHOWNA);
    if (!line.empty()) AnnounceLive(g_state.managedLabel);
}

void FillKeyField() {
    const WString& saved = g_state.machine.savedKey;
    if (saved.empty() || GetWindowTextLengthW(g_state.keyEdit) != 0) return;
    SetWindowTextW(g_state.keyEdit, saved.c_str());
    // Typing or pasting a new key replaces the stored one.
    SendMessageW(g_state.keyEdit, EM_SETSEL, 0, -1);
}

void ClearKeyField() {
    SetWindowTextW(g_state.keyEdit, L"");
    SendMessageW(g_state.keyEdit, EM_SETPASSWORDCHAR, KeyMaskCharacter, 0);
    SendMessageW(g_state.showKeyBox, BM_SETCHECK, BST_UNCHECKED, 0);
    InvalidateRect(g_state.keyEdit, nullptr, TRUE);
}

namespace {

// While writing, nothing takes input, and the status text holds the focus
// so that a screen reader stays with what is happening.
void SetStatusFocusable(bool focusable) {
    const LONG_PTR style = GetWindowLongPtrW(g_state.statusLabel, GWL_STYLE);
    SetWindowLongPtrW(g_state.statusLabel, GWL_STYLE, focusable ? style | WS_TABSTOP : style & ~WS_TABSTOP);
}

}  // namespace

void ShowBusyStep() {
    const BusyStep step = g_state.busy;
    SetText(g_state.applyButton, ApplyButtonName());
    // Its new name is heard where it keeps the focus: as Stop waiting. Named
    // Apply again as it is disabled, it would be heard for nothing.
    if (MayStopWaiting(step) && GetFocus() == g_state.applyButton) {
        NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, g_state.applyButton, OBJID_CLIENT, CHILDID_SELF);
    }
    if (step == BusyStep::None) {
        SetStatusFocusable(false);
        g_state.statusFocused = false;
        EnableInput(true);
        RestoreFocus();
        return;
    }
    // The focus moves before the rest is disabled: a disabled control that
    // held it would leave it nowhere.
    HWND holder = BusyFocusHolder();
    SetStatusFocusable(holder == g_state.statusLabel);
    g_state.statusFocused = holder == g_state.statusLabel;
    EnableWindow(holder, TRUE);
    SetFocus(holder);
    EnableInput(false, holder);
}

void FocusKeyField() {
    g_state.focusedControl = g_state.keyEdit;
    SetFocus(g_state.keyEdit);
    SendMessageW(g_state.keyEdit, EM_SETSEL, 0, -1);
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
    HWND target = BusyFocusHolder();
    if (!target) target = g_state.focusedControl && IsWindow(g_state.focusedControl) ? g_state.focusedControl : g_state.keyEdit;
    if (target) SetFocus(target);
}
