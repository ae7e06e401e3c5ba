/*
 * Drives the real main window and its message boxes in tests. MainWindowFixture resets the shared
 * window state, creates the GDI objects and the window, and tears them down in reverse. A
 * MessageBoxWatcher polls the UI thread's windows from its own thread every 20 ms. For each
 * visible dialog it records text, caption, icon, buttons, default and owner, waits, then answers
 * with the next scripted reply. The test reads the records through Boxes, or checks a single box
 * with ExpectOneBox.
 */
#include "support/ui_fixture.h"

#include "support/test_support.h"
#include "ui/display_scale.h"
#include "ui/message_loop.h"
#include "ui/startup.h"
#include "ui/text_catalogue.h"
#include "ui/window_resources.h"

#include <gtest/gtest.h>

namespace {

UINT BoxIcon(HWND box) {
    // Wine and Windows give the icon static different identifiers.
    HICON shown = nullptr;
    for (int id : {0x0440, 0x0014}) {
        if (!shown) shown = reinterpret_cast<HICON>(SendDlgItemMessageW(box, id, STM_GETICON, 0, 0));
    }
    const std::pair<LPCWSTR, UINT> icons[] = {{IDI_ERROR, MB_ICONERROR},
                                              {IDI_WARNING, MB_ICONWARNING},
                                              {IDI_INFORMATION, MB_ICONINFORMATION},
                                              {IDI_QUESTION, MB_ICONQUESTION}};
    for (const auto& [resource, style] : icons) {
        // The shown icon is matched against the system's shared icon handles. No icon, or an
        // unknown one, gives 0.
        if (shown && shown == LoadIconW(nullptr, resource)) return style;
    }
    return 0;
}

WString WindowText(HWND window) {
    wchar_t buffer[2048] = {};
    GetWindowTextW(window, buffer, 2048);
    return buffer;
}

// The button drawn as the default, which Enter presses.
int DefaultButton(HWND box) {
    for (int id : {IDOK, IDYES, IDNO}) {
        HWND button = GetDlgItem(box, id);
        // BS_TYPEMASK isolates the button type, so other style bits do not hide the default-button
        // flag.
        if (button && (GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) return id;
    }
    return 0;
}

BOOL CALLBACK CollectBox(HWND window, LPARAM found) {
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (lstrcmpW(className, L"#32770") == 0 && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

MessageBoxWatcher::MessageBoxWatcher(std::vector<int> answers, DWORD answerAfterMs)
    : uiThread_(GetCurrentThreadId()), answers_(std::move(answers)), answerAfterMs_(answerAfterMs),
      thread_([this] { Watch(); }) {}

MessageBoxWatcher::~MessageBoxWatcher() {
    // join can wait out one Answer in progress: answerAfterMs plus up to five seconds.
    stopping_ = true;
    thread_.join();
}

std::vector<SeenBox> MessageBoxWatcher::Boxes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return boxes_;
}

void MessageBoxWatcher::Watch() {
    while (!stopping_) {
        HWND box = nullptr;
        EnumThreadWindows(uiThread_, CollectBox, reinterpret_cast<LPARAM>(&box));
        if (box) Answer(box);
        Sleep(20);
    }
}

void MessageBoxWatcher::Answer(HWND box) {
    wchar_t text[2048] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 2048);
    SeenBox seen;
    seen.text = text;
    seen.caption = WindowText(box);
    seen.icon = BoxIcon(box);
    // A Yes button marks a Yes/No box; otherwise it is counted as OK only.
    seen.buttons = GetDlgItem(box, IDYES) ? MB_YESNO : MB_OK;
    seen.defaultButton = DefaultButton(box);
    // The non-null check keeps a box with no owner from counting as owned while no main window
    // exists.
    seen.ownedByMainWindow = GetWindow(box, GW_OWNER) == g_state.mainHwnd && g_state.mainHwnd;
    Sleep(answerAfterMs_);
    seen.stayedOpen = IsWindow(box) && IsWindowVisible(box);
    int answer = IDOK;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The reply is chosen by how many boxes came before: with two answers, the third box gets
        // IDOK.
        if (boxes_.size() < answers_.size()) answer = answers_[boxes_.size()];
        boxes_.push_back(seen);
    }
    if (answer == PressEnter) {
        // The key goes to whichever window has focus, as a user's would.
        PressKey(VK_RETURN);
    } else {
        // Posting the button's identifier closes the box as if that button were clicked.
        PostMessageW(box, WM_COMMAND, answer, 0);
    }
    // The watcher waits up to five seconds (250 × 20 ms) for the box to close, so one box is not
    // recorded twice.
    for (int i = 0; i < 250 && IsWindow(box); ++i) Sleep(20);
}

MainWindowFixture::MainWindowFixture() {
    // As the program does first; it holds for the process once made.
    DeclareDpiAwareness();
    // Fresh state, so handles from an earlier test are not reused.
    g_state = MainWindowState{};
    CreateGdiObjects();
    CreateMainWindow(GetModuleHandleW(nullptr));
    EXPECT_NE(g_state.mainHwnd, nullptr);
    Pump();
}

MainWindowFixture::~MainWindowFixture() {
    DestroyWindow(g_state.mainHwnd);
    // Messages from the destruction are handled before the GDI objects the window drew with are
    // deleted.
    Pump();
    DeleteGdiObjects();
    g_state = MainWindowState{};
}

void MainWindowFixture::TypeKey(const WString& text) { SetWindowTextW(g_state.keyEdit, text.c_str()); }

WString MainWindowFixture::KeyFieldText() const {
    wchar_t buffer[1024] = {};
    GetWindowTextW(g_state.keyEdit, buffer, 1024);
    return buffer;
}

wchar_t MainWindowFixture::PasswordCharacter() const {
    return static_cast<wchar_t>(SendMessageW(g_state.keyEdit, EM_GETPASSWORDCHAR, 0, 0));
}

void MainWindowFixture::Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // WM_QUIT is taken off the queue without being processed.
        if (message.message != WM_QUIT) ProcessMessage(message);
    }
}

void PressKey(WORD vk) {
    INPUT keys[2] = {};
    for (INPUT& key : keys) {
        key.type = INPUT_KEYBOARD;
        key.ki.wVk = vk;
    }
    // The second input releases the key the first one pressed.
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, keys, sizeof keys[0]);
}

COLORREF ScreenPixel(HWND window, int x, int y) {
    POINT point{x, y};
    ClientToScreen(window, &point);
    HDC screen = GetDC(nullptr);
    const COLORREF colour = GetPixel(screen, point.x, point.y);
    ReleaseDC(nullptr, screen);
    return colour;
}

WString WithoutProofLines(const WString& text) {
    // rfind finds the last blank line followed by the proof heading. Text without it comes back
    // whole.
    const size_t lines = text.rfind(L"\n\n" + WString(UiText("pf_ok_head")));
    return lines == WString::npos ? text : text.substr(0, lines);
}

void ExpectOneBox(const std::vector<SeenBox>& boxes, const wchar_t* text, const wchar_t* caption, UINT icon) {
    // A failed count ends this helper only, before boxes[0] is read; the calling test goes on.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Narrow(WithoutProofLines(boxes[0].text)), Narrow(text));
    EXPECT_EQ(Narrow(boxes[0].caption), Narrow(caption));
    EXPECT_EQ(boxes[0].icon, icon);
    EXPECT_TRUE(boxes[0].ownedByMainWindow);
}
