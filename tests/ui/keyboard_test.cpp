// Every function by keyboard alone: real key presses on the shown window.
#include "ui/window_proc.h"

#include "engine/gateway_profile.h"
#include "engine/status.h"
#include "support/test_support.h"
#include "support/ui_fixture.h"
#include "ui/shown_window_fixture.h"
#include "ui/text_catalogue.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cwctype>
#include <functional>
#include <set>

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
    EXPECT_EQ(Pixel(ring.x, ring.y), Palette::Focus);
    Key(VK_TAB);
    EXPECT_EQ(Pixel(ring.x, ring.y), Palette::Accent);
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

TEST_F(KeyboardTest, EscClosesTheWindowButNotWhileAnActionRuns) {
    g_state.UiLanguage = 1;
    // What Esc sends, arriving while an action waits.
    bool closedMidAction = false;
    {
        MessageBoxWatcher boxes({IDNO});
        PostMessageW(g_state.mainHwnd, WM_COMMAND, IDCANCEL, 0);
        RunAction(HitId::Reset);
        closedMidAction = !IsWindow(g_state.mainHwnd);
    }
    EXPECT_FALSE(closedMidAction);
    Key(VK_ESCAPE);
    EXPECT_FALSE(IsWindow(g_state.mainHwnd));
}

}  // namespace
