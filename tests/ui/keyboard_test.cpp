// Every function by keyboard alone: real key presses on the shown window.
#include "ui/window_proc.h"

#include "engine/gateway_profile.h"
#include "engine/status.h"
#include "support/fake_gateway.h"
#include "support/test_support.h"
#include "support/ui_fixture.h"
#include "ui/shown_window_fixture.h"
#include "ui/text_catalogue.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cwctype>
#include <functional>
#include <algorithm>
#include <set>
#include <thread>

namespace {

class KeyboardTest : public ShownWindowTest {
protected:
    // Tabs from the key field until control has the focus.
    static void TabTo(HWND control) {
        SetFocus(g_state.keyEdit);
        for (int i = 0; i < 8 && GetFocus() != control; ++i) Key(VK_TAB);
        ASSERT_EQ(GetFocus(), control);
    }
};

TEST_F(KeyboardTest, TabReachesEveryFunctionInOrderAndShiftTabGoesBack) {
    const HWND order[] = {g_state.showKeyBox, g_state.applyButton, g_state.resetButton,
                          g_state.openButton, g_state.languageButton, g_state.keyEdit};
    ASSERT_EQ(GetFocus(), g_state.keyEdit);
    for (HWND expected : order) {
        Key(VK_TAB);
        EXPECT_EQ(GetFocus(), expected);
    }
    Key(VK_TAB, VK_SHIFT);
    EXPECT_EQ(GetFocus(), g_state.languageButton);
}

TEST_F(KeyboardTest, SpaceOrEnterRunsTheFocusedFunction) {
    struct Case {
        const char* name;
        HWND control;
        WORD key;
        const char* caption;  // of the box it shows; nullptr for none
        std::function<bool()> done;
    } cases[] = {
        {"Show key by Space", g_state.showKeyBox, VK_SPACE, nullptr,
         [] { return g_state.showKey && SendMessageW(g_state.showKeyBox, BM_GETCHECK, 0, 0) == BST_CHECKED; }},
        {"Apply by Space", g_state.applyButton, VK_SPACE, "fail", [] { return true; }},
        {"Apply by Enter", g_state.applyButton, VK_RETURN, "fail", [] { return true; }},
        {"Reset by Enter", g_state.resetButton, VK_RETURN, "rst_t", [] { return true; }},
        {"Open Claude by Space", g_state.openButton, VK_SPACE, "fail", [] { return true; }},
        {"Language by Enter", g_state.languageButton, VK_RETURN, nullptr, [] { return g_state.UiLanguage == 0; }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TabTo(row.control);
        MessageBoxWatcher boxes({IDNO});
        Key(row.key);
        const auto seen = boxes.Boxes();
        if (row.caption) {
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(Narrow(seen[0].caption), Narrow(UiText(row.caption)));
        } else {
            EXPECT_TRUE(seen.empty());
        }
        EXPECT_TRUE(row.done());
        EXPECT_EQ(GetFocus(), row.control) << "the focus stays on the control, also after a box";
    }
}

TEST_F(KeyboardTest, EnterInTheFieldAppliesAndTheFocusComesBackAfterTheBox) {
    MessageBoxWatcher boxes;
    Key(VK_RETURN);
    ExpectOneBox(boxes.Boxes(), L"Vui lòng nhập API key.", L"Thất bại", MB_ICONERROR);
    EXPECT_EQ(GetFocus(), g_state.keyEdit);
}

TEST_F(KeyboardTest, EnterOnResetsQuestionChangesNothing) {
    prefix.MakeFile(StatePath(classic), BuildStateDocument("sk-keep-me"));
    RefreshStatus();
    TabTo(g_state.resetButton);
    MessageBoxWatcher boxes({PressEnter});
    Key(VK_RETURN);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].defaultButton, IDNO);
    EXPECT_TRUE(PathExists(StatePath(classic))) << "Enter on the question reset the configuration";
    EXPECT_TRUE(g_state.configured);
    EXPECT_EQ(GetFocus(), g_state.resetButton);
}

TEST_F(KeyboardTest, AccessKeysInBothLanguages) {
    struct Case {
        BYTE language;
        WORD letter;
        std::function<bool()> done;
    } cases[] = {
        {1, 'H', [] { return g_state.showKey; }},
        {1, 'A', [] { return GetFocus() == g_state.keyEdit; }},
        {0, 'S', [] { return g_state.showKey; }},
        {0, 'V', [] { return g_state.UiLanguage == 1; }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string(1, static_cast<char>(row.letter)) + (row.language ? " in Vietnamese" : " in English"));
        if (g_state.UiLanguage != row.language) RunAction(HitId::Language);
        if (g_state.showKey) RunAction(HitId::ShowKey);
        SetFocus(g_state.openButton);
        Key(row.letter, VK_MENU);
        EXPECT_TRUE(row.done());
    }
}

TEST_F(KeyboardTest, AccessKeysAreUniqueInEachLanguage) {
    for (BYTE language : {0, 1}) {
        g_state.UiLanguage = language;
        std::set<wchar_t> keys;
        for (const char* name : {"key_name", "show_name", "login_name", "reset_name", "open_name", "lang_name"}) {
            const WString text = UiText(name);
            const size_t mark = text.find(L'&');
            ASSERT_NE(mark, WString::npos) << name;
            const wchar_t key = std::towlower(text[mark + 1]);
            EXPECT_TRUE(keys.insert(key).second) << name << " shares its access key";
        }
    }
}

TEST_F(KeyboardTest, TheFocusedButtonShowsARing) {
    const POINT ring{g_state.applyRect.left + 3, (g_state.applyRect.top + g_state.applyRect.bottom) / 2};
    EXPECT_EQ(Pixel(ring.x, ring.y), Palette::Accent);
    TabTo(g_state.applyButton);
    EXPECT_EQ(Pixel(ring.x, ring.y), Palette::White) << "a ring that shows on the accent";
    Key(VK_TAB);
    EXPECT_EQ(Pixel(ring.x, ring.y), Palette::Accent);
}

TEST_F(KeyboardTest, ShowKeyReachedByItsAccessKeyShowsItsRing) {
    const RECT& hit = g_state.showKeyRect;
    const POINT ring{hit.left - 2, hit.top + 11};
    EXPECT_EQ(Pixel(ring.x, ring.y), Palette::WindowBackground);
    Key('H', VK_MENU);
    ASSERT_EQ(GetFocus(), g_state.showKeyBox);
    EXPECT_EQ(Pixel(ring.x, ring.y), Palette::Focus);
}

TEST_F(KeyboardTest, FocusComesBackAfterMinimiseAndRestore) {
    TabTo(g_state.openButton);
    ShowWindow(g_state.mainHwnd, SW_MINIMIZE);
    Settle();
    ShowWindow(g_state.mainHwnd, SW_RESTORE);
    SetForegroundWindow(g_state.mainHwnd);
    Settle();
    EXPECT_EQ(GetFocus(), g_state.openButton);
}

TEST_F(KeyboardTest, EscClosesTheWindow) {
    Key(VK_ESCAPE);
    EXPECT_FALSE(IsWindow(g_state.mainHwnd));
}

TEST(CloseRequests, WaitForTheAnswerOfTheActionThatRuns) {
    const struct {
        const char* name;
        UINT message;
        WPARAM wParam;
    } requests[] = {
        {"Esc's command", WM_COMMAND, IDCANCEL},
        {"WM_CLOSE", WM_CLOSE, 0},
    };
    for (const auto& request : requests) {
        SCOPED_TRACE(request.name);
        MainWindowFixture window;
        EXPECT_TRUE(SendMessageW(g_state.mainHwnd, WM_QUERYENDSESSION, 0, 0)) << "idle, Windows may end the session";
        LRESULT endSession = TRUE;
        std::thread shutdown([&endSession] {
            Sleep(300);
            endSession = SendMessageW(g_state.mainHwnd, WM_QUERYENDSESSION, 0, 0);
        });
        MessageBoxWatcher boxes({IDNO}, 600);
        PostMessageW(g_state.mainHwnd, request.message, request.wParam, 0);
        RunAction(HitId::Reset);
        shutdown.join();
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_TRUE(boxes.Boxes()[0].ownedByMainWindow) << "the window was there while the question was";
        EXPECT_FALSE(endSession) << "Windows is asked to wait for the action";
        EXPECT_FALSE(IsWindow(g_state.mainHwnd)) << "closed once the action was done";
    }
}

// What a screen reader hears of the status while an action runs.
std::vector<WString> g_announced;
void CALLBACK NoteNameChange(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG, DWORD, DWORD) {
    if (window != g_state.statusLabel || object != OBJID_CLIENT) return;
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    g_announced.push_back(text);
}

TEST_F(KeyboardTest, KeysPressedWhileApplyWaitsAreDroppedAndTheAnswerStays) {
    GatewayReply slow = Reply(200, ModelList({"velm/deepseek-v4.1-flash"}));
    slow.delayMs = 2500;
    FakeGateway gateway(slow);
    prefix.Track(prefix.roaming + L"\\Claude");
    prefix.Track(prefix.roaming + L"\\Claude-3p");
    prefix.Track(prefix.local + L"\\Claude");
    prefix.Track(prefix.profile + L"\\.claude");
    prefix.Track(prefix.profile + L"\\.claude.json");
    window.TypeKey(L"sk-typed-ahead-0001");
    g_announced.clear();
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE, GetModuleHandleW(nullptr),
                                         NoteNameChange, GetCurrentProcessId(), GetCurrentThreadId(),
                                         WINEVENT_INCONTEXT);
    bool refusedInput = false;
    COLORREF applyWhileBusy = 0;
    std::thread typist([&] {
        Sleep(800);
        refusedInput = !IsWindowEnabled(g_state.applyButton) && !IsWindowEnabled(g_state.keyEdit);
        applyWhileBusy = ScreenPixel(g_state.mainHwnd, g_state.applyRect.left + 12, g_state.applyRect.top + 6);
        for (WORD key : {VK_RETURN, VK_RETURN, VK_RETURN, VK_TAB, VK_SPACE, VK_ESCAPE}) {
            PressKey(key);
            Sleep(50);
        }
    });
    MessageBoxWatcher boxes({}, 1500);
    Key(VK_RETURN);
    typist.join();
    UnhookWinEvent(hook);

    ASSERT_EQ(boxes.Boxes().size(), 1u) << "one Apply, one answer";
    EXPECT_TRUE(boxes.Boxes()[0].stayedOpen) << "a key pressed before the box answered it";
    EXPECT_EQ(gateway.Requests().size(), 1u) << "one key check";
    EXPECT_EQ(log.Lines(L"powershell_commands.txt").size(), 2u) << "the key check and one write";
    EXPECT_TRUE(IsWindow(g_state.mainHwnd)) << "Esc pressed during the wait closed the window";
    EXPECT_TRUE(refusedInput);
    EXPECT_NE(applyWhileBusy, Palette::Accent) << "Apply looked as if it took input";
    const WString checking = WString(L"Trạng thái: ") + UiText("busy_key");
    EXPECT_NE(std::find(g_announced.begin(), g_announced.end(), checking), g_announced.end()) << "not announced";
    EXPECT_TRUE(IsWindowEnabled(g_state.applyButton));
    EXPECT_EQ(GetFocus(), g_state.keyEdit) << "the focus comes back where it was";
}

}  // namespace
