// Every function by keyboard alone: real key presses on the shown window.
#include "ui/window_proc.h"

#include "engine/gateway_profile.h"
#include "engine/status.h"
#include "support/fake_gateway.h"
#include "support/test_support.h"
#include "support/ui_fixture.h"
#include "ui/shown_window_fixture.h"
#include "ui/text_catalogue.h"
#include "ui/window_dialog.h"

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
        // Starting from the key field every time makes the result independent of the previous
        // focus. Eight presses cover the six stops of the Tab cycle.
        for (int i = 0; i < 8 && GetFocus() != control; ++i) Key(VK_TAB);
        ASSERT_EQ(GetFocus(), control);
    }
};

TEST_F(KeyboardTest, TabReachesEveryFunctionInOrderAndShiftTabGoesBack) {
    const HWND order[] = {g_state.showKeyBox, g_state.applyButton, g_state.resetButton,
                          g_state.openButton, g_state.languageButton, g_state.keyEdit};
    // The shown window opens with the focus in the key field.
    ASSERT_EQ(GetFocus(), g_state.keyEdit);
    for (HWND expected : order) {
        Key(VK_TAB);
        EXPECT_EQ(GetFocus(), expected);
    }
    // Shift+Tab from the key field goes back to Language, so the cycle wraps both ways.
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
        // Where the focus is after: the control itself unless named.
        HWND focusAfter = nullptr;
    } cases[] = {
        {"Show key by Space", g_state.showKeyBox, VK_SPACE, nullptr,
         [] { return g_state.showKey && SendMessageW(g_state.showKeyBox, BM_GETCHECK, 0, 0) == BST_CHECKED; }},
        // No key: the answer sends the focus to the field, to type one.
        {"Apply by Space", g_state.applyButton, VK_SPACE, "fail", [] { return true; }, g_state.keyEdit},
        {"Apply by Enter", g_state.applyButton, VK_RETURN, "fail", [] { return true; }, g_state.keyEdit},
        {"Reset by Enter", g_state.resetButton, VK_RETURN, "rst_t", [] { return true; }},
        {"Open Claude by Space", g_state.openButton, VK_SPACE, "fail", [] { return true; }},
        {"Open Claude by Enter", g_state.openButton, VK_RETURN, "fail", [] { return true; }},
        {"Language by Enter", g_state.languageButton, VK_RETURN, nullptr, [] { return g_state.UiLanguage == 0; }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TabTo(row.control);
        // Boxes are answered No; each row expects at most one.
        MessageBoxWatcher boxes({IDNO});
        Key(row.key);
        const auto seen = boxes.Boxes();
        if (row.caption) {
            // Exactly one box when a caption is expected, none otherwise.
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(Narrow(seen[0].caption), Narrow(UiText(row.caption)));
        } else {
            EXPECT_TRUE(seen.empty());
        }
        EXPECT_TRUE(row.done());
        // A null focusAfter means the focus stays on the control the row pressed.
        EXPECT_EQ(GetFocus(), row.focusAfter ? row.focusAfter : row.control) << "where the focus goes after a box";
    }
}

TEST_F(KeyboardTest, EnterInTheFieldAppliesAndTheFocusComesBackAfterTheBox) {
    MessageBoxWatcher boxes;
    // The field starts empty, so Enter applies and is refused with the Vietnamese request for a
    // key.
    Key(VK_RETURN);
    ExpectOneBox(boxes.Boxes(), L"Vui lòng nhập API key.", L"Thất bại", MB_ICONERROR);
    EXPECT_EQ(GetFocus(), g_state.keyEdit);
}

TEST_F(KeyboardTest, EnterOnResetsQuestionChangesNothing) {
    prefix.MakeFile(StatePath(classic), BuildStateDocument("sk-keep-me"));
    RefreshStatus();
    TabTo(g_state.resetButton);
    // PressEnter answers with the box's default button, which must be No, so the stored key
    // survives.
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
        // Show key is turned off first, so a row that checks showKey can pass only by turning it
        // on.
        if (g_state.showKey) RunAction(HitId::ShowKey);
        // The focus starts on Open Claude, away from every row's target.
        SetFocus(g_state.openButton);
        Key(row.letter, VK_MENU);
        EXPECT_TRUE(row.done());
    }
}

// Stop waiting takes Apply's place while the gateway is awaited: both sets
// of names hold unique access keys.
TEST_F(KeyboardTest, AccessKeysAreUniqueInEachLanguage) {
    for (const char* apply : {"login_name", "stop_name"}) {
        for (BYTE language : {0, 1}) {
            SCOPED_TRACE(std::string(apply) + (language ? " (vi)" : " (en)"));
            g_state.UiLanguage = language;
            std::set<wchar_t> keys;
            for (const char* name : {"key_name", "show_name", apply, "reset_name", "open_name", "lang_name"}) {
                const WString text = UiText(name);
                // The first & marks the access key. The letter after it is compared in lower case,
                // so H and h clash.
                const size_t mark = text.find(L'&');
                ASSERT_NE(mark, WString::npos) << name;
                const wchar_t key = std::towlower(text[mark + 1]);
                EXPECT_TRUE(keys.insert(key).second) << name << " shares its access key";
            }
        }
    }
}

TEST_F(KeyboardTest, CtrlASelectsTheWholeKey) {
    SetWindowTextW(g_state.keyEdit, L"sk-select-all-0001");
    SetFocus(g_state.keyEdit);
    // With the caret at 4, only a select-all reaches 0 to 18, the length of sk-select-all-0001.
    SendMessageW(g_state.keyEdit, EM_SETSEL, 4, 4);
    Key('A', VK_CONTROL);
    DWORD from = 0;
    DWORD to = 0;
    SendMessageW(g_state.keyEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, 18u);
    wchar_t text[64] = {};
    GetWindowTextW(g_state.keyEdit, text, 64);
    EXPECT_STREQ(text, L"sk-select-all-0001") << "the A was typed";
}

TEST_F(KeyboardTest, TheFocusedButtonShowsARing) {
    // Three pixels inside Apply's left edge at mid-height, where the accent shows until the focus
    // ring is drawn.
    const POINT ring{g_state.applyRect.left + 3, (g_state.applyRect.top + g_state.applyRect.bottom) / 2};
    EXPECT_EQ(Pixel(ring.x, ring.y), Palette::Accent);
    TabTo(g_state.applyButton);
    EXPECT_EQ(Pixel(ring.x, ring.y), Palette::White) << "a ring that shows on the accent";
    Key(VK_TAB);
    EXPECT_EQ(Pixel(ring.x, ring.y), Palette::Accent);
}

TEST_F(KeyboardTest, ShowKeyReachedByItsAccessKeyShowsItsRing) {
    const RECT& hit = g_state.showKeyRect;
    // Two pixels left of the check box's hit area and 11 down, where the background shows until
    // the ring is drawn.
    const POINT ring{hit.left - 2, hit.top + 11};
    EXPECT_EQ(Pixel(ring.x, ring.y), Palette::WindowBackground);
    // Alt+H is Show key's Vietnamese access key; the ring must appear although no Tab was pressed.
    Key('H', VK_MENU);
    ASSERT_EQ(GetFocus(), g_state.showKeyBox);
    EXPECT_EQ(Pixel(ring.x, ring.y), Palette::Focus);
}

TEST_F(KeyboardTest, FocusComesBackAfterMinimiseAndRestore) {
    TabTo(g_state.openButton);
    ShowWindow(g_state.mainHwnd, SW_MINIMIZE);
    Settle();
    ShowWindow(g_state.mainHwnd, SW_RESTORE);
    // The window is made foreground and the queue settled before the focus is read.
    SetForegroundWindow(g_state.mainHwnd);
    Settle();
    EXPECT_EQ(GetFocus(), g_state.openButton);
}

TEST_F(KeyboardTest, EscClosesTheWindow) {
    Key(VK_ESCAPE);
    // With no action running, Esc closes the window at once.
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
        // While idle, the window lets the session end.
        EXPECT_TRUE(SendMessageW(g_state.mainHwnd, WM_QUERYENDSESSION, 0, 0)) << "idle, Windows may end the session";
        LRESULT endSession = TRUE;
        // The query comes from another thread 300 ms later, while Reset's question is open.
        // SendMessageW blocks until the UI thread handles it within the box's message loop.
        std::thread shutdown([&endSession] {
            Sleep(300);
            endSession = SendMessageW(g_state.mainHwnd, WM_QUERYENDSESSION, 0, 0);
        });
        MessageBoxWatcher boxes({IDNO}, 600);
        // Posted, so the close request waits in the queue and is first handled while Reset's
        // question is up.
        PostMessageW(g_state.mainHwnd, request.message, request.wParam, 0);
        RunAction(HitId::Reset);
        shutdown.join();
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_TRUE(boxes.Boxes()[0].ownedByMainWindow) << "the window was there while the question was";
        EXPECT_FALSE(endSession) << "Windows is asked to wait for the action";
        // The close was held back until the action ended, and then carried out.
        EXPECT_FALSE(IsWindow(g_state.mainHwnd)) << "closed once the action was done";
    }
}

// What a screen reader is told: each event with the busy step it came in
// and the name of what it is about.
struct HeardEvent {
    DWORD event;
    HWND window;
    // g_state.busy at the moment the event was heard.
    BusyStep step;
    WString name;
};
// Filled by NoteEvent; cleared in WaitingActionTest::SetUp and by tests before the part they
// check.
std::vector<HeardEvent> g_heard;
void CALLBACK NoteEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG, DWORD, DWORD) {
    // Only events for a window's own client object are kept.
    if (object != OBJID_CLIENT || !window) return;
    wchar_t text[256] = {};
    // The name is the window text at the time of the event, so a button's & mark is kept, as in
    // Á&p dụng.
    GetWindowTextW(window, text, 256);
    g_heard.push_back({event, window, g_state.busy, text});
}

WString TextOf(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

// Actions that wait, with a hook inside the process that hears what a
// screen reader would.
class WaitingActionTest : public KeyboardTest {
protected:
    // Taken when the fixture is built, on the thread that then creates and runs the window.
    DWORD uiThread = GetCurrentThreadId();
    HWINEVENTHOOK hook = nullptr;

    void SetUp() override {
        KeyboardTest::SetUp();
        for (const WString& folder : {prefix.roaming + L"\\Claude", prefix.roaming + L"\\Claude-3p",
                                      prefix.local + L"\\Claude", prefix.profile + L"\\.claude",
                                      prefix.profile + L"\\.claude.json"}) {
            prefix.Track(folder);
        }
        g_heard.clear();
        // The range from focus to live-region change includes EVENT_OBJECT_NAMECHANGE, which one
        // test checks for.
        hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_LIVEREGIONCHANGED, GetModuleHandleW(nullptr), NoteEvent,
                               GetCurrentProcessId(), uiThread, WINEVENT_INCONTEXT);
    }
    void TearDown() override { UnhookWinEvent(hook); }

    // The focus on the window's thread, asked from another one.
    HWND FocusNow() const {
        // GetFocus on another thread gives that thread's own focus, so the UI thread's focus is
        // read through GetGUIThreadInfo.
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        GetGUIThreadInfo(uiThread, &info);
        return info.hwndFocus;
    }

    static bool WaitForStep(BusyStep step, BusyStep orLater = BusyStep::None) {
        // Polls every 5 ms for up to 1000 rounds, about five seconds. orLater lets a second step
        // count as well.
        for (int i = 0; i < 1000; ++i) {
            if (g_state.busy == step || (orLater != BusyStep::None && g_state.busy == orLater)) return true;
            Sleep(5);
        }
        return false;
    }

    // How often a text is heard: as a live region's change, or as the name
    // of what takes the focus.
    static size_t TimesHeard(const WString& name) {
        return static_cast<size_t>(std::count_if(g_heard.begin(), g_heard.end(), [&name](const HeardEvent& heard) {
            return heard.name == name &&
                   (heard.event == EVENT_OBJECT_LIVEREGIONCHANGED || heard.event == EVENT_OBJECT_FOCUS);
        }));
    }

    static bool Heard(DWORD event, HWND window, BusyStep step, const WString& name) {
        return std::any_of(g_heard.begin(), g_heard.end(), [&](const HeardEvent& heard) {
            return heard.event == event && heard.window == window && heard.step == step && heard.name == name;
        });
    }

    // The bare window never takes the focus from the start of the action:
    // a reader would announce it between the control and the answer.
    static bool BareWindowFocused() {
        return std::any_of(g_heard.begin(), g_heard.end(), [](const HeardEvent& heard) {
            return heard.event == EVENT_OBJECT_FOCUS && heard.window == g_state.mainHwnd;
        });
    }
};

TEST_F(WaitingActionTest, TheWaitForTheGatewayStopsBySpaceAndByEsc) {
    for (WORD key : {VK_SPACE, VK_ESCAPE}) {
        SCOPED_TRACE(key == VK_SPACE ? "Space" : "Esc");
        GatewayReply slow = Reply(200, ModelList({"velm/deepseek-v4.1-flash"}));
        // The gateway answers after 4 s, so a stop that works ends well inside the 3.5-second
        // limit below.
        slow.delayMs = 4000;
        FakeGateway gateway(slow);
        SetWindowTextW(g_state.keyEdit, L"sk-stop-waiting-0001");
        SetFocus(g_state.keyEdit);
        HWND focusWhileChecking = nullptr;
        bool othersRefused = false;
        std::thread user([&] {
            if (!WaitForStep(BusyStep::CheckingKey)) return;
            // The step is set before the window has shown it.
            Sleep(300);
            focusWhileChecking = FocusNow();
            // While the key is checked, only Apply, now the stop button, takes input.
            othersRefused = !IsWindowEnabled(g_state.keyEdit) && !IsWindowEnabled(g_state.resetButton) &&
                            IsWindowEnabled(g_state.applyButton);
            // The key is pressed from this thread while the UI thread waits on the gateway.
            PressKey(key);
        });
        MessageBoxWatcher boxes;
        const ULONGLONG start = GetTickCount64();
        Key(VK_RETURN);
        user.join();

        EXPECT_LT(GetTickCount64() - start, 3500u) << "the wait went on to the gateway's answer";
        EXPECT_EQ(focusWhileChecking, g_state.applyButton);
        EXPECT_TRUE(othersRefused);
        // The focus landed on Apply while its name was the Vietnamese label for stopping the wait.
        EXPECT_TRUE(Heard(EVENT_OBJECT_FOCUS, g_state.applyButton, BusyStep::CheckingKey, L"&Dừng chờ"));
        ExpectOneBox(boxes.Boxes(), UiText("stopped"), UiText("stop_t"), MB_ICONINFORMATION);
        // Neither file exists after a stop, so disk is left as it was.
        EXPECT_FALSE(PathExists(ProfilePath(classic))) << "a write followed the stop";
        EXPECT_FALSE(PathExists(StatePath(classic)));
        EXPECT_TRUE(IsWindow(g_state.mainHwnd)) << "Esc closed the window instead";
        // Apply gets its own name back once the wait is stopped.
        EXPECT_EQ(TextOf(g_state.applyButton), L"Á&p dụng");
        EXPECT_EQ(GetFocus(), g_state.keyEdit) << "the focus comes back where it was";
        EXPECT_FALSE(BareWindowFocused());
    }
}

TEST_F(WaitingActionTest, WhileWritingKeysAreDroppedTheStatusHoldsTheFocusAndIsHeard) {
    // The writes take milliseconds; the test messages, answered late, keep
    // the action busy while the keys are pressed.
    GatewayReply late = StreamedReply("OK");
    // Models answer at once, so the key check passes; the messages' answer comes 2.5 s late. Every
    // other path gets 404.
    late.delayMs = 2500;
    FakeGateway gateway({{"/v1/models", Reply(200, ModelList({"velm/deepseek-v4.1-flash"}))}, {"/v1/messages", late}},
                        Reply(404, "{}"));
    SetWindowTextW(g_state.keyEdit, L"sk-typed-ahead-0001");
    HWND focusWhileWriting = nullptr;
    bool refusedInput = false;
    COLORREF applyWhileBusy = 0;
    std::thread typist([&] {
        // Either Writing or Proving counts as the busy stretch the keys must land in.
        if (!WaitForStep(BusyStep::Writing, BusyStep::Proving)) return;
        // The step is set before the window has shown it.
        for (int i = 0; i < 100 && FocusNow() != g_state.statusLabel; ++i) Sleep(5);
        focusWhileWriting = FocusNow();
        // The focus moves first, then the rest is disabled.
        for (int i = 0; i < 100 && !refusedInput; ++i) {
            refusedInput = !IsWindowEnabled(g_state.applyButton) && !IsWindowEnabled(g_state.keyEdit);
            if (!refusedInput) Sleep(5);
        }
        // Painted just after the focus moved.
        for (int i = 0; i < 60; ++i) {
            // A pixel just inside Apply, sampled from the screen until it stops being the accent.
            applyWhileBusy = ScreenPixel(g_state.mainHwnd, g_state.applyRect.left + 12, g_state.applyRect.top + 6);
            if (applyWhileBusy != Palette::Accent) break;
            Sleep(5);
        }
        // Three Enters, a Tab, a Space and an Esc, 20 ms apart. None of them may start another
        // Apply, move the focus or close the window.
        for (WORD key : {VK_RETURN, VK_RETURN, VK_RETURN, VK_TAB, VK_SPACE, VK_ESCAPE}) {
            PressKey(key);
            Sleep(20);
        }
    });
    MessageBoxWatcher boxes({}, 1500);
    Key(VK_RETURN);
    typist.join();

    ASSERT_EQ(boxes.Boxes().size(), 1u) << "one Apply, one answer";
    EXPECT_EQ(Narrow(boxes.Boxes()[0].caption), Narrow(UiText("ok_t")));
    EXPECT_TRUE(boxes.Boxes()[0].stayedOpen) << "a key pressed before the box answered it";
    EXPECT_EQ(gateway.RequestsFor("/v1/models"), 1u) << "one key check";
    // Three message requests are what this one Apply sends; a second Apply would raise both
    // counts.
    EXPECT_EQ(gateway.RequestsFor("/v1/messages"), 3u) << "one Apply's test messages";
    EXPECT_TRUE(IsWindow(g_state.mainHwnd)) << "Esc pressed while writing closed the window";
    EXPECT_TRUE(refusedInput);
    EXPECT_NE(applyWhileBusy, Palette::Accent) << "Apply looked as if it took input";
    EXPECT_EQ(focusWhileWriting, g_state.statusLabel);
    const WString checking = L"Trạng thái: Đang kiểm tra key…";
    const WString writing = L"Trạng thái: Đang ghi cấu hình…";
    EXPECT_TRUE(Heard(EVENT_OBJECT_LIVEREGIONCHANGED, g_state.statusLabel, BusyStep::CheckingKey, checking));
    // Writing puts the focus on the status: the focus reads it, once.
    EXPECT_TRUE(Heard(EVENT_OBJECT_FOCUS, g_state.statusLabel, BusyStep::Writing, writing));
    // Each busy text is heard exactly once, either as a live-region change or as the name of the
    // focus, never both.
    for (const WString& step : {checking, writing}) EXPECT_EQ(TimesHeard(step), 1u) << Narrow(step);
    for (const HeardEvent& heard : g_heard) {
        if (heard.event != EVENT_OBJECT_LIVEREGIONCHANGED) continue;
        // Only the status and managed labels may raise live-region events.
        EXPECT_TRUE(heard.window == g_state.statusLabel || heard.window == g_state.managedLabel)
            << "a live event from what is no live region: " << Narrow(heard.name);
    }
    EXPECT_FALSE(Heard(EVENT_OBJECT_NAMECHANGE, g_state.applyButton, BusyStep::Writing, L"Á&p dụng"))
        << "Apply's name said just as it is disabled";
    EXPECT_TRUE(Heard(EVENT_OBJECT_LIVEREGIONCHANGED, g_state.statusLabel, BusyStep::None,
                      L"Trạng thái: Đã cấu hình — Key: ẩn"));
    EXPECT_FALSE(GetWindowLongW(g_state.statusLabel, GWL_STYLE) & WS_TABSTOP) << "the status stays in Tab order";
    EXPECT_EQ(GetFocus(), g_state.keyEdit) << "the focus comes back where it was";
    EXPECT_FALSE(BareWindowFocused());
}

// Showing the key is for the eyes: what is read aloud, and every name a
// screen reader is told, holds it masked, its hidden part as one word.
TEST_F(WaitingActionTest, AShownKeyIsNeverReadAloud) {
    // Long enough that the masked form keeps only sk-spo and wxyz, with the hidden word between
    // them.
    const std::string key = "sk-spoken-0123456789abcdefghijklmnopqrstuvwxyz";
    prefix.MakeFile(StatePath(classic), BuildStateDocument(key));
    RefreshStatus();
    FakeGateway gateway(200, ModelList({"velm/deepseek-v4.1-flash"}));
    SetWindowTextW(g_state.keyEdit, Utf8ToWide(key).c_str());
    // A click command ticks Show key without a key press.
    SendMessageW(g_state.mainHwnd, WM_COMMAND, MAKEWPARAM(ShowKeyBoxId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(g_state.showKeyBox));
    Settle();
    ASSERT_TRUE(g_state.showKey);
    MessageBoxWatcher boxes;
    SetFocus(g_state.keyEdit);
    Key(VK_RETURN);
    ASSERT_FALSE(boxes.Boxes().empty());
    // The field itself holds the key as typed, shown: the status, which is
    // read wherever the focus is, never does.
    const WString whole = Utf8ToWide(key);
    size_t statusHeard = 0;
    for (const HeardEvent& heard : g_heard) {
        // Only the two labels are checked: the field itself shows the key as typed.
        if (heard.window != g_state.statusLabel && heard.window != g_state.managedLabel) continue;
        ++statusHeard;
        EXPECT_EQ(heard.name.find(whole), WString::npos) << Narrow(heard.name);
    }
    EXPECT_GT(statusHeard, 0u);
    EXPECT_EQ(TextOf(g_state.statusLabel).find(whole), WString::npos);
    // The masked form is the first six characters, the Vietnamese word ẩn, then the last four.
    EXPECT_NE(TextOf(g_state.statusLabel).find(L"sk-spo \u1EA9n wxyz"), WString::npos) << Narrow(TextOf(g_state.statusLabel));
}

// A language switch changes the words, not what they say: nothing is
// announced again.
TEST_F(WaitingActionTest, ALanguageSwitchIsNotAnnouncedAgain) {
    prefix.MakeFile(StatePath(classic), BuildStateDocument("sk-language-0001"));
    RefreshStatus();
    Settle();
    // Announcements of the stored status are dropped so only what the switch causes is counted.
    g_heard.clear();
    SendMessageW(g_state.mainHwnd, WM_COMMAND, MAKEWPARAM(LanguageButtonId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(g_state.languageButton));
    Settle();
    EXPECT_EQ(g_state.UiLanguage, 0);
    for (const HeardEvent& heard : g_heard) EXPECT_NE(heard.event, static_cast<DWORD>(EVENT_OBJECT_LIVEREGIONCHANGED));
}

TEST_F(WaitingActionTest, TheFocusGoesStraightBackAfterEveryKindOfAnswer) {
    prefix.MakeFile(StatePath(classic), BuildStateDocument("sk-configured-before-0001"));
    RefreshStatus();
    struct Case {
        const char* name;
        const wchar_t* typed;
        HWND from;
        WORD key;
        int answer;
        HWND after;
    } cases[] = {
        {"a refused key, from Apply", L"short", g_state.applyButton, VK_SPACE, IDOK, g_state.keyEdit},
        {"a refused key, from the field", L"", g_state.keyEdit, VK_RETURN, IDOK, g_state.keyEdit},
        {"the question answered No", L"sk-kept", g_state.resetButton, VK_SPACE, IDNO, g_state.resetButton},
        {"a Reset", L"sk-kept", g_state.resetButton, VK_RETURN, IDYES, g_state.resetButton},
        {"an Apply that went through", L"sk-applied-key-0001", g_state.applyButton, VK_SPACE, IDOK, g_state.applyButton},
        {"Claude Desktop not found", L"sk-kept", g_state.openButton, VK_RETURN, IDOK, g_state.openButton},
    };
    // One gateway serves every row, answering the key check with a model list.
    FakeGateway gateway(200, ModelList({"velm/deepseek-v4.1-flash"}));
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        SetWindowTextW(g_state.keyEdit, row.typed);
        SetFocus(row.from);
        g_heard.clear();
        MessageBoxWatcher boxes({row.answer, IDOK});
        Key(row.key);
        EXPECT_GE(boxes.Boxes().size(), 1u);
        EXPECT_EQ(GetFocus(), row.after);
        EXPECT_FALSE(BareWindowFocused());
        // A refused key comes back wholly selected so typing replaces it: short selects 0 to 5, an
        // empty field 0 to 0.
        if (row.after == g_state.keyEdit) {
            DWORD start = 1;
            DWORD end = 0;
            SendMessageW(g_state.keyEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
            EXPECT_EQ(start, 0u);
            EXPECT_EQ(end, static_cast<DWORD>(lstrlenW(row.typed))) << "the refused key is selected";
        }
        // Only the Yes row removes the configuration, and while removing it puts the focus on the
        // status.
        if (row.answer == IDYES) {
            EXPECT_TRUE(Heard(EVENT_OBJECT_FOCUS, g_state.statusLabel, BusyStep::Removing,
                              L"Trạng thái: Đang gỡ cấu hình…"));
        }
    }
}

TEST_F(KeyboardTest, ArrowKeysNeverLeaveAControl) {
    for (HWND control : {g_state.showKeyBox, g_state.applyButton, g_state.resetButton, g_state.openButton,
                         g_state.languageButton}) {
        for (WORD arrow : {VK_RIGHT, VK_DOWN, VK_LEFT, VK_UP}) {
            // The focus is set anew for each arrow, so one stray move cannot hide the next.
            SetFocus(control);
            Key(arrow);
            EXPECT_EQ(GetFocus(), control) << "arrow " << arrow << " moved the focus from control " << GetDlgCtrlID(control);
        }
    }
}

TEST_F(KeyboardTest, ApplyStaysTheDefaultWhereverTheFocusIs) {
    for (HWND control : {g_state.resetButton, g_state.languageButton, g_state.showKeyBox}) {
        // BS_DEFPUSHBUTTON stays on Apply even while another push button, such as Reset, has the
        // focus.
        TabTo(control);
        EXPECT_EQ(LOWORD(SendMessageW(g_state.mainHwnd, DM_GETDEFID, 0, 0)), ApplyButtonId);
        EXPECT_EQ(GetWindowLongW(g_state.applyButton, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    }
    // Enter on the check box is the default's: Apply answers, Show key stays.
    MessageBoxWatcher boxes;
    // The focus is on Show key from the last TabTo, yet Enter runs Apply.
    Key(VK_RETURN);
    ExpectOneBox(boxes.Boxes(), L"Vui lòng nhập API key.", L"Thất bại", MB_ICONERROR);
    EXPECT_FALSE(g_state.showKey);
}

TEST_F(KeyboardTest, SwitchingTheLanguageLeavesTheKeyFieldAsItIs) {
    prefix.MakeFile(StatePath(classic), BuildStateDocument("sk-stored-on-disk-01"));
    RefreshStatus();
    // Refreshing puts the stored key in the field.
    ASSERT_EQ(window.KeyFieldText(), L"sk-stored-on-disk-01");
    for (const wchar_t* typed : {L"", L"sk-half-typed"}) {
        SetWindowTextW(g_state.keyEdit, typed);
        TabTo(g_state.languageButton);
        // Two Enters switch the language twice, so it ends in Vietnamese, where it began.
        Key(VK_RETURN);
        Key(VK_RETURN);
        EXPECT_EQ(window.KeyFieldText(), typed);
        EXPECT_EQ(g_state.UiLanguage, 1);
    }
    // The card's key line still names the stored key, whatever the field holds.
    EXPECT_EQ(g_state.keyLine, L"Key: sk-stored-on-disk-01") << "the card still shows what is stored";
}

}  // namespace
