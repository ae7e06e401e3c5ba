/*
 * Checks how RefreshStatus turns the state and profile files under the classic root and a packaged
 * install's LocalCache root into g_state's configured flag, status text and key line, and how it
 * fills the window's key field. Each test empties the field with TypeKey before refreshing,
 * because text already in the field is left as typed. The masking of the key line is checked on
 * its own through ShownKeyLine.
 */
#include "engine/status.h"
#include "ui/window_dialog.h"

#include "engine/gateway_profile.h"
#include "support/test_support.h"
#include "support/ui_fixture.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// classic is looked at before cacheRoot, as the precedence rows show; State and Profile write one
// root's state or profile file around a given key.
class StatusTest : public ::testing::Test {
protected:
    PrefixFixture prefix;
    WString classic = prefix.Track(prefix.local + L"\\Claude-3p");
    WString package = prefix.MakePackage(L"Claude_status");
    WString cacheRoot = package + L"\\LocalCache\\Local\\Claude-3p";
    MainWindowFixture window;

    void State(const WString& root, const std::string& key) {
        prefix.MakeFile(StatePath(root), BuildStateDocument(key));
    }
    void Profile(const WString& root, const std::string& key) {
        prefix.MakeFile(ProfilePath(root), BuildGatewayProfileDocument(key));
    }
};

// With no file in either root, the key line and the key field stay empty rather than showing a
// bare "Key: " prefix.
TEST_F(StatusTest, NothingStoredMeansIdle) {
    window.TypeKey(L"");
    RefreshStatus();
    EXPECT_FALSE(g_state.configured);
    EXPECT_EQ(g_state.statusText, L"Chưa cấu hình");
    EXPECT_EQ(g_state.keyLine, L"");
    EXPECT_EQ(window.KeyFieldText(), L"");
}

// A root is configured when its state file, which Apply writes last, names
// the key its profile holds; a profile without it is an Apply that did not
// finish.
TEST_F(StatusTest, StoredKeysFollowTheirPrecedence) {
    using Key = std::optional<std::string>;  // no value: no such file
    // Each row says which of the four files exist and the key in each; found is the key expected
    // in both the key line and the emptied key field, and complete is the expected configured
    // flag.
    struct Case {
        const char* name;
        Key classicState, classicProfile, cacheState, cacheProfile;
        const wchar_t* found;
        bool complete;
    } cases[] = {
        {"state file naming the profile's key", "k1", "k1", {}, {}, L"k1", true},
        {"state file alone", "k1", {}, {}, {}, L"k1", true},
        {"profile alone: an Apply that did not finish", {}, "p1", {}, {}, L"p1", false},
        {"an update that did not finish", "old", "new", {}, {}, L"new", false},
        {"empty state key", "", "p1", {}, {}, L"p1", false},
        {"a finished root wins over an unfinished one", {}, "half", "done", "done", L"done", true},
        {"the earlier finished root wins", "first", "first", "second", "second", L"first", true},
        {"profile of a later root", "", "", {}, "last-profile", L"last-profile", false},
    };
    // Tracing "an update that did not finish": the state names old while the profile holds new, so
    // the profile's key is shown and the root counts as unfinished; an empty state key is treated
    // the same way as a missing one.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Both roots are wiped first so that files from the previous row cannot decide this one.
        RemoveTree(classic);
        RemoveTree(cacheRoot);
        if (row.classicState) State(classic, *row.classicState);
        if (row.classicProfile) Profile(classic, *row.classicProfile);
        if (row.cacheState) State(cacheRoot, *row.cacheState);
        if (row.cacheProfile) Profile(cacheRoot, *row.cacheProfile);
        window.TypeKey(L"");
        RefreshStatus();
        EXPECT_EQ(g_state.configured, row.complete);
        EXPECT_EQ(g_state.statusText, row.complete ? L"Đã cấu hình" : L"Chưa xong: bấm Áp dụng lại");
        EXPECT_EQ(g_state.keyLine, WString(L"Key: ") + row.found);
        EXPECT_EQ(window.KeyFieldText(), row.found);
    }
}

// A refresh still puts the stored key in the key line while it leaves the user's own text in the
// field.
TEST_F(StatusTest, TypedTextIsNeverReplaced) {
    State(classic, "stored-key");
    window.TypeKey(L"typed by the user");
    RefreshStatus();
    EXPECT_EQ(window.KeyFieldText(), L"typed by the user");
    EXPECT_EQ(g_state.keyLine, L"Key: stored-key");
}

// A key that is a number, a profile path that is a folder, and a JSON string with no closing quote
// each count as no file at all.
TEST_F(StatusTest, UnreadableFilesCountAsNoKey) {
    prefix.MakeFile(StatePath(classic), "{\"key\": 42}");
    prefix.MakeFolder(ProfilePath(classic));
    prefix.MakeFile(StatePath(cacheRoot), "{\"key\": \"unclosed");
    window.TypeKey(L"");
    RefreshStatus();
    EXPECT_FALSE(g_state.configured);
}

// Changing UiLanguage does not redraw the status text by itself; only the next RefreshStatus swaps
// the Vietnamese text for the English one, and the key line has no translated words.
TEST_F(StatusTest, StatusTextFollowsTheLanguageAtTheNextRefresh) {
    State(classic, "k");
    RefreshStatus();
    g_state.UiLanguage = 0;
    EXPECT_EQ(g_state.statusText, L"Đã cấu hình");
    RefreshStatus();
    EXPECT_EQ(g_state.statusText, L"Configured");
    EXPECT_EQ(g_state.keyLine, L"Key: k");
}

TEST(ShownKeyLine, MasksAllButTheEndsUnlessTheKeyIsShown) {
    struct Case {
        const char* name;
        const wchar_t* key;
        bool shown;
        const wchar_t* line;
    } cases[] = {
        {"thirty characters: the ends are a third", L"sk-velmora-secret-000000000042", false,
         L"Key: sk-vel\u25CF\u25CF\u25CF\u25CF\u25CF\u25CF0042"},
        {"twenty-nine characters", L"sk-velmora-secret-00000000042", false, L"Key: \u25CF\u25CF\u25CF\u25CF\u25CF\u25CF"},
        {"thirteen characters", L"abcdefghijklm", false, L"Key: \u25CF\u25CF\u25CF\u25CF\u25CF\u25CF"},
        {"short key", L"abc", false, L"Key: \u25CF\u25CF\u25CF\u25CF\u25CF\u25CF"},
        {"shown", L"sk-velmora-secret-0042", true, L"Key: sk-velmora-secret-0042"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ShownKeyLine(WString(KeyLinePrefix) + row.key, row.shown), row.line);
    }
    EXPECT_EQ(ShownKeyLine(L"", false), L"");
}

}  // namespace
