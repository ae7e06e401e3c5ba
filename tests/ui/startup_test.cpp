/*
 * Runs the built program as a separate process and checks it only from outside: its window found
 * by class and title, pixels on the screen, the message boxes it opens, its exit code and the
 * entries of the temp folder. Start launches the program and polls for its window, tests drive it
 * with posted WM_COMMAND and WM_CLOSE messages, and Close posts WM_CLOSE and waits for the process
 * to end before returning its exit code. The window and process members are reused by the
 * table-driven tests, so each row sets window back to null before the next Start, whose search
 * loop runs only while window is null.
 */
#include "ui/window_proc.h"

#include "host/config_roots.h"
#include "host/handles.h"
#include "support/fake_gateway.h"
#include "support/test_support.h"
#include "support/ui_fixture.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <set>

namespace {

// Runs the real tarnwick.exe, finds its window and closes it again.
class StartupTest : public ::testing::Test {
protected:
    PrefixFixture prefix;
    KernelHandle process;
    HWND window = nullptr;

    // Starts the program; an invalid handle when it could not be started.
    static KernelHandle StartAnother() { return StartProgram(L"\"" + ProgramPath() + L"\""); }

    // Polls up to 200 times at 50 ms, about ten seconds, and stops as soon as a window with the
    // program's class and title exists. The closing 500 ms pause leaves time for the window to be
    // drawn before a test reads its pixels.
    void Start() {
        process = StartAnother();
        ASSERT_TRUE(process.Valid()) << Narrow(ProgramPath());
        for (int i = 0; i < 200 && !window; ++i) {
            Sleep(50);
            window = FindWindowW(WindowClassName, WindowTitle);
        }
        ASSERT_NE(window, nullptr);
        Sleep(500);
    }

    DWORD Close() {
        PostMessageW(window, WM_CLOSE, 0, 0);
        // A timeout is only recorded as a failure, and the exit code is still read; for a process
        // that is still running that code is STILL_ACTIVE, not zero.
        EXPECT_EQ(WaitForSingleObject(process.Get(), 10000), WAIT_OBJECT_0);
        // Starting at 99 means a failed GetExitCodeProcess can never pass as a clean exit of 0.
        DWORD code = 99;
        GetExitCodeProcess(process.Get(), &code);
        return code;
    }

    COLORREF Pixel(int x, int y) { return ScreenPixel(window, x, y); }

    // The message box the program shows, once it is there (at most timeoutMs).
    HWND WaitForBox(DWORD timeoutMs) {
        // Message boxes belong to the thread that owns the main window, so only that thread's
        // windows are searched, once every 50 ms until timeoutMs has passed.
        const DWORD thread = GetWindowThreadProcessId(window, nullptr);
        for (DWORD waited = 0; waited < timeoutMs; waited += 50) {
            HWND box = nullptr;
            EnumThreadWindows(thread, FindBox, reinterpret_cast<LPARAM>(&box));
            if (box) return box;
            Sleep(50);
        }
        return nullptr;
    }

    void Command(int id) { PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

    // "#32770" is the dialog class that message boxes use; hidden dialogs are skipped, and
    // returning FALSE stops the enumeration at the first visible one.
    static BOOL CALLBACK FindBox(HWND candidate, LPARAM found) {
        wchar_t className[16] = {};
        GetClassNameW(candidate, className, 16);
        if (lstrcmpW(className, L"#32770") != 0 || !IsWindowVisible(candidate)) return TRUE;
        *reinterpret_cast<HWND*>(found) = candidate;
        return FALSE;
    }

    // Some window of the program, or its box, in front within ten seconds.
    static bool OursInFront(HWND expected = nullptr) {
        // 100 tries at 100 ms give the ten seconds. Without an expected window, any foreground
        // window of the program's class counts.
        for (int i = 0; i < 100; ++i) {
            HWND front = GetForegroundWindow();
            wchar_t className[32] = {};
            GetClassNameW(front, className, 32);
            if (expected ? front == expected : lstrcmpW(className, WindowClassName) == 0) return true;
            Sleep(100);
        }
        return false;
    }

    // Collects every name in the prefix's temp folder, including "." and "..". A failed search
    // gives an empty set.
    std::set<WString> TempEntries() {
        std::set<WString> names;
        WIN32_FIND_DATAW entry{};
        FindHandle search(FindFirstFileW((prefix.temp + L"\\*").c_str(), &entry));
        if (!search.Valid()) return names;
        do names.insert(entry.cFileName);
        while (FindNextFileW(search.Get(), &entry));
        return names;
    }
};

TEST_F(StartupTest, StartsWithItsIconLeavesNoTempFilesAndExitsWithZero) {
    const std::set<WString> before = TempEntries();
    Start();
    EXPECT_EQ(Pixel(44, 26), RGB(255, 255, 255)) << "the icon's white square as the logo";
    EXPECT_EQ(Close(), 0u);
    // Set equality fails on any entry that was added or removed while the program ran.
    EXPECT_EQ(TempEntries(), before);
}

// Counts every top-level window of the program's class, whatever its title or visibility.
// Returning TRUE keeps the enumeration going.
BOOL CALLBACK CountTarnwickWindow(HWND window, LPARAM count) {
    wchar_t className[32] = {};
    GetClassNameW(window, className, 32);
    if (lstrcmpW(className, WindowClassName) == 0) ++*reinterpret_cast<int*>(count);
    return TRUE;
}

TEST_F(StartupTest, ASecondStartLeavesOneWindow) {
    Start();
    const HWND first = window;
    KernelHandle secondProcess = StartAnother();
    // The second start has to end on its own, with code 0, while the first window stays the only
    // one of its class.
    EXPECT_EQ(WaitForSingleObject(secondProcess.Get(), 10000), WAIT_OBJECT_0) << "the second start stayed";
    DWORD code = 99;
    GetExitCodeProcess(secondProcess.Get(), &code);
    EXPECT_EQ(code, 0u);
    int windows = 0;
    EnumWindows(CountTarnwickWindow, reinterpret_cast<LPARAM>(&windows));
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(FindWindowW(WindowClassName, WindowTitle), first);
    EXPECT_EQ(Close(), 0u);
}

// Where no window manager confirms a close, the first one's window lingers
// hidden for seconds while its process ends: a start then waits for it and
// shows a window of its own.
TEST_F(StartupTest, AStartWhileTheFirstOneIsClosingShowsItsOwnWindow) {
    KernelHandle closing = StartProgram(L"\"" + HelperPath(L"closing_instance.exe") + L"\" 1500");
    ASSERT_TRUE(closing.Valid());
    HWND lingering = nullptr;
    for (int i = 0; i < 100 && !lingering; ++i) {
        Sleep(20);
        lingering = FindWindowW(WindowClassName, WindowTitle);
    }
    ASSERT_NE(lingering, nullptr);
    // The lingering window must be hidden, so the visible-only search below can match only the
    // window of the new start.
    ASSERT_FALSE(IsWindowVisible(lingering));

    process = StartAnother();
    ASSERT_TRUE(process.Valid());
    // FindWindowW could return the hidden lingering window, so only a visible match is accepted.
    for (int i = 0; i < 200 && !window; ++i) {
        Sleep(50);
        HWND found = FindWindowW(WindowClassName, WindowTitle);
        if (found && IsWindowVisible(found)) window = found;
    }
    ASSERT_NE(window, nullptr) << "the start ended without a window";
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    EXPECT_EQ(owner, GetProcessId(process.Get()));
    // A zero timeout means the helper must already have ended by the time the new window was
    // visible.
    EXPECT_EQ(WaitForSingleObject(closing.Get(), 0), WAIT_OBJECT_0) << "it showed before the first one ended";
    Sleep(300);
    EXPECT_EQ(Close(), 0u);
}

// Whatever asks the window to close while Apply or Reset waits: the action
// finishes and its answer is shown, then the program ends.
TEST_F(StartupTest, ACloseDuringAnActionComesAfterItsAnswer) {
    // Every request gets a 401 after 2000 ms, so an Apply is still waiting when the close arrives
    // 300 ms after the command.
    GatewayReply slowRefusal = Reply(401, "{}");
    slowRefusal.delayMs = 2000;
    FakeGateway gateway(slowRefusal);
    // Four rows cross Apply or Reset with a sent or a posted WM_CLOSE.
    const struct {
        const char* name;
        bool apply;
        bool sent;
    } cases[] = {
        {"sent during Apply", true, true},
        {"posted during Apply", true, false},
        {"sent during Reset", false, true},
        {"posted during Reset", false, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Start();
        if (row.apply) {
            SendMessageW(FindWindowExW(window, nullptr, L"Edit", nullptr), WM_SETTEXT, 0,
                         reinterpret_cast<LPARAM>(L"sk-closed-while-checked"));
            Command(IDOK);
        } else {
            Command(ResetButtonId);
            HWND question = WaitForBox(10000);
            ASSERT_NE(question, nullptr);
            // Answers Yes to the confirmation, then waits up to two seconds (100 × 20 ms) for it
            // to go away.
            PostMessageW(question, WM_COMMAND, IDYES, 0);
            for (int i = 0; i < 100 && IsWindow(question); ++i) Sleep(20);
        }
        Sleep(300);
        DWORD_PTR ignored = 0;
        if (row.sent) {
            // The timeout keeps the test from blocking for longer than five seconds if the window
            // does not return from the send.
            SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_NORMAL, 5000, &ignored);
        } else {
            PostMessageW(window, WM_CLOSE, 0, 0);
        }
        HWND answer = WaitForBox(30000);
        ASSERT_NE(answer, nullptr) << "the answer was never shown";
        // The window must still exist once the answer is shown, so the close did not destroy it
        // while the action was waiting.
        EXPECT_TRUE(IsWindow(window));
        Sleep(300);
        PostMessageW(answer, WM_COMMAND, IDOK, 0);
        // Dismissing the answer has to let the earlier close finish, ending the process within two
        // seconds.
        EXPECT_EQ(WaitForSingleObject(process.Get(), 2000), WAIT_OBJECT_0) << "the program did not end";
        window = nullptr;
        // A fresh start and a clean close after each row check that the program still starts and
        // exits with 0.
        Start();
        EXPECT_EQ(Close(), 0u);
        window = nullptr;
    }
}

// The program itself against the gateway stand-in: its answer says what
// each client's test message met.
TEST_F(StartupTest, TheAnswerOfAnApplySaysWhatEachTestMessageMet) {
    prefix.TrackApplyWrites();
    prefix.Track(prefix.profile + L"\\.claude");
    const struct {
        const char* name;
        GatewayReply messages;
        const wchar_t* caption;
        const wchar_t* named;
    } cases[] = {
        {"answered", StreamedReply("OK"), L"Thành công", L"\nClaude Desktop · velm/glm-5.3-flash: trả lời sau "},
        {"no balance", Reply(402, ErrorBody("billing_error", "Insufficient Balance")),
         L"Đã ghi, nhưng tin nhắn thử chưa qua", L"\nClaude Code · velm/deepseek-v4.1-flash: hết số dư\n"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // /v1/models returns a one-model list, /v1/messages returns the row's reply, and any other
        // path returns 404.
        FakeGateway gateway({{"/v1/models", Reply(200, ModelList({"velm/deepseek-v4.1-flash"}))},
                             {"/v1/messages", row.messages}},
                            Reply(404, "{}"));
        Start();
        SendMessageW(FindWindowExW(window, nullptr, L"Edit", nullptr), WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>(L"sk-real-program-0042"));
        Command(IDOK);
        HWND answer = WaitForBox(60000);
        ASSERT_NE(answer, nullptr) << "no answer";
        wchar_t caption[128] = {};
        GetWindowTextW(answer, caption, 128);
        wchar_t text[4096] = {};
        // 0xFFFF is the id a message box gives its text control.
        GetDlgItemTextW(answer, 0xFFFF, text, 4096);
        EXPECT_STREQ(caption, row.caption);
        // The text holds more lines than the expected part, so the test only searches for it. The
        // part's leading newline ties it to the start of a line.
        EXPECT_NE(WString(text).find(row.named), WString::npos) << Narrow(text);
        PostMessageW(answer, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(Close(), 0u);
        window = nullptr;
    }
}

TEST_F(StartupTest, AStartAlwaysShowsAWindowOrItsBox) {
    // Just after the window closed: the first one is still ending.
    Start();
    PostMessageW(window, WM_CLOSE, 0, 0);
    Sleep(200);
    // The old handle moves to first, so Close waits on the new process; first is waited on at the
    // end.
    KernelHandle first = std::move(process);
    window = nullptr;
    Start();
    EXPECT_TRUE(OursInFront());
    EXPECT_EQ(Close(), 0u);
    WaitForSingleObject(first.Get(), 10000);

    // While a box is open, the second start brings the box forward.
    window = nullptr;
    Start();
    Command(IDOK);
    HWND box = WaitForBox(10000);
    ASSERT_NE(box, nullptr);
    // With the desktop in front, OursInFront(box) can pass only if the second start brought the
    // box forward.
    SetForegroundWindow(GetDesktopWindow());
    KernelHandle secondProcess = StartAnother();
    EXPECT_EQ(WaitForSingleObject(secondProcess.Get(), 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(OursInFront(box));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    Sleep(300);
    EXPECT_EQ(Close(), 0u);
}

TEST_F(StartupTest, WithoutIconsTheFallbackLogoIsDrawn) {
    {
        // TMP points at a folder that does not exist only while Start runs; the scope restores it
        // afterwards.
        ScopedVariable unwritableTemp(L"TMP", prefix.temp + L"\\no\\such\\folder");
        Start();
    }

    EXPECT_EQ(Pixel(30, 56), Palette::LogoSurface);
    EXPECT_EQ(Close(), 0u);
}

}  // namespace
