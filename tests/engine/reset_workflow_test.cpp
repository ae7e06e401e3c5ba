/*
 * Drives RunReset through a WindowDialog while a MessageBoxWatcher answers the confirmation, then
 * inspects files, the main window's key field and g_state. ResetTest::Configure first writes what
 * an apply leaves behind: a profile and a state file in each root, an index in the first root that
 * selects and lists the tool's profile, an unrelated index in the second root, a settings file
 * with the token beside another env value, and extension storage. It then checks that the status
 * reads as configured. Each test calls Reset with an answer and reads the boxes seen: the
 * confirmation comes first, then the result.
 */
#include "engine/reset_workflow.h"

#include "engine/claude_code_settings.h"
#include "engine/status.h"
#include "ui/window_dialog.h"
#include "engine/gateway_profile.h"
#include "host/handles.h"
#include "ui/text_catalogue.h"
#include "support/wine_unix.h"
#include "workflow_fixture.h"

#include <windows.h>

namespace {

// The confirmation text is matched whole, so any change to the catalogue wording must be copied
// here.
const wchar_t Question[] =
    L"Xóa cấu hình DeepSeek của Claude Desktop + Claude Code trên máy này?\n\nNếu Tarnwick đã cấu hình máy này, dữ "
    L"liệu của tiện ích Claude Code trong VS Code, Cursor và các trình soạn thảo khác sẽ được chuyển vào Thùng rác "
    L"(Recycle Bin), để bạn lấy lại được nếu cần.";
const wchar_t Done[] = L"Đã reset.\n\nKhởi động lại Claude Desktop / reload VS Code nếu đang mở.";

class ResetTest : public WorkflowTest {
protected:
    // This index neither selects nor lists the tool's profile; reset must leave it byte for byte.
    const std::string otherMeta = "{\"appliedId\": \"mine\", \"entries\": [{\"id\": \"mine\"}]}";

    void Configure() {
        for (const WString& root : roots) {
            prefix.MakeFile(ProfilePath(root), BuildGatewayProfileDocument("sk-stored"));
            prefix.MakeFile(StatePath(root), BuildStateDocument("sk-stored"));
        }
        // The first index selects the tool's profile and lists it after an "other" entry, so reset
        // has to drop only that entry and clear the selection.
        prefix.MakeFile(MetaPath(roots[0]), "{\"appliedId\": \"" + std::string(GatewayProfileId) +
                                                "\", \"entries\": [{\"id\": \"other\"}, {\"id\": \"" +
                                                std::string(GatewayProfileId) + "\"}]}");
        prefix.MakeFile(MetaPath(roots[1]), otherMeta);
        // The token sits beside EDITOR, so reset must remove its own value and keep the user's.
        prefix.MakeFile(settings, "{\"env\": {\"ANTHROPIC_AUTH_TOKEN\": \"sk-stored\", \"EDITOR\": \"vim\"}}");
        prefix.MakeFile(prefix.roaming + ExtensionStorageFolders[0] + L"\\state.json", "{}");
        RefreshStatus();
        // A fatal failure here only returns from Configure; the calling test carries on.
        ASSERT_TRUE(g_state.configured);
    }

    std::vector<SeenBox> Reset(int answer) {
        // The watcher is given the answer for the confirmation and records every box shown while
        // RunReset runs.
        MessageBoxWatcher watcher({answer});
        RunReset(WindowDialog());
        return watcher.Boxes();
    }
};

// No leaves the files, the token, the typed key and the show-key flag untouched. The box is Yes/No
// with No as the default, so Enter cancels.
TEST_F(ResetTest, AnsweringNoChangesNothing) {
    Configure();
    window.TypeKey(L"typed");
    g_state.showKey = true;
    const auto boxes = Reset(IDNO);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].buttons, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(boxes[0].defaultButton, IDNO) << "Enter must not confirm the reset";
    ExpectOneBox(boxes, Question, L"Reset", MB_ICONQUESTION);
    EXPECT_EQ(ReadRawFile(StatePath(roots[0])), BuildStateDocument("sk-stored"));
    EXPECT_EQ(ClaudeCodeToken(), "sk-stored");
    EXPECT_EQ(window.KeyFieldText(), L"typed");
    EXPECT_TRUE(g_state.showKey);
    EXPECT_TRUE(g_state.configured);
}

// Yes removes the profile and state files in every root but keeps each configLibrary folder. The
// first index loses only the tool's entry, and its selection is emptied. The second index stays
// untouched. The token goes and EDITOR stays. The storage folder goes. The key field is emptied
// and masked again, show-key is off, and the status returns to not configured.
TEST_F(ResetTest, AnsweringYesRemovesWhatTheApplyWrote) {
    Configure();
    window.TypeKey(L"typed");
    g_state.showKey = true;
    // Unmasks the field first, so the later check proves that reset restores the mask.
    SendMessageW(g_state.keyEdit, EM_SETPASSWORDCHAR, 0, 0);

    const auto boxes = Reset(IDYES);

    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(Narrow(boxes[1].text), Narrow(Done));
    EXPECT_EQ(Narrow(boxes[1].caption), "Reset xong");
    EXPECT_EQ(boxes[1].icon, static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_TRUE(boxes[1].ownedByMainWindow);
    for (const WString& root : roots) {
        EXPECT_FALSE(PathExists(ProfilePath(root)));
        EXPECT_FALSE(PathExists(StatePath(root)));
        EXPECT_TRUE(IsDirectory(root + L"\\configLibrary"));
    }
    const Json meta = ParseJson(ReadRawFile(MetaPath(roots[0])));
    EXPECT_EQ(StringMember(meta, "appliedId"), "") << "the other profile has no file to apply";
    EXPECT_EQ(meta["entries"], Json::parse("[{\"id\": \"other\"}]")) << "only our entry goes";
    EXPECT_EQ(ReadRawFile(MetaPath(roots[1])), otherMeta);
    EXPECT_EQ(ClaudeCodeToken(), "");
    EXPECT_EQ(StringMember(ParseJson(ReadRawFile(settings))["env"], "EDITOR"), "vim");
    EXPECT_FALSE(PathExists(prefix.roaming + ExtensionStorageFolders[0]));
    // Either developer_settings.json is left in the roaming folder, or that folder does not exist
    // at all.
    EXPECT_TRUE(PathExists(prefix.roaming + L"\\Claude\\developer_settings.json") ||
                !PathExists(prefix.roaming + L"\\Claude"));

    EXPECT_EQ(window.KeyFieldText(), L"");
    EXPECT_EQ(window.PasswordCharacter(), KeyMaskCharacter);
    EXPECT_FALSE(g_state.showKey);
    EXPECT_FALSE(g_state.configured);
    EXPECT_EQ(g_state.statusText, L"Chưa cấu hình");
    EXPECT_EQ(g_state.keyLine, L"");
}

TEST_F(ResetTest, NeverConfiguredStillRunsAndSaysDone) {
    // With nothing configured, reset still asks, reports done and creates no index file.
    const auto boxes = Reset(IDYES);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(Narrow(boxes[1].text), Narrow(Done));
    EXPECT_FALSE(PathExists(MetaPath(roots[0])));
}

// The second box says the reset failed, and names the file that holds the key.
void ExpectFailureReported(const std::vector<SeenBox>& boxes, const WString& file) {
    ASSERT_EQ(boxes.size(), 2u);
    // The expected text is the rst_left line, a blank line, then n_left_key filled with the held
    // file's path.
    EXPECT_EQ(Narrow(boxes[1].text), Narrow(WString(UiText("rst_left")) + L"\n\n" + UiTextWith("n_left_key", file)));
    EXPECT_EQ(Narrow(boxes[1].caption), "Thất bại");
    EXPECT_EQ(boxes[1].icon, static_cast<UINT>(MB_ICONERROR));
}

// Each row holds one file of the second root open with sharing that forbids deletion. Reset must
// report that file, leave its bytes, and still clear the first root. The status follows what can
// still be read: a held reader lets it see the key, while a writer sharing only reading hides the
// key.
TEST_F(ResetTest, AFileThatStillHoldsTheKeyIsReportedAsAFailure) {
    struct Case {
        const char* name;
        bool profile;  // the profile is held; else the state file
        DWORD access;
        bool statusSeesIt;
    } cases[] = {
        // As an editor might hold it: it can be read, not deleted.
        {"a reader that does not share deletion", false, GENERIC_READ, true},
        // It can be neither deleted nor read by a reader that will not share writing.
        {"a writer that shares reading only", true, GENERIC_WRITE, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Configure();
        if (row.profile) {
            // For the profile row the state files are removed, so the held profile is the only
            // file left that carries the key.
            for (const WString& root : roots) DeleteFileW(StatePath(root).c_str());
        }
        const WString locked = row.profile ? ProfilePath(roots[1]) : StatePath(roots[1]);
        const Utf8String stored = ReadRawFile(locked);
        FileHandle holder(CreateFileW(locked.c_str(), row.access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(holder.Valid());

        const auto boxes = Reset(IDYES);
        // Released right after Reset, so the bytes can be read back and the next row starts
        // unlocked.
        holder.Reset();

        ExpectFailureReported(boxes, locked);
        EXPECT_EQ(ReadRawFile(locked), stored);
        EXPECT_FALSE(PathExists(StatePath(roots[0])));
        EXPECT_FALSE(PathExists(ProfilePath(roots[0])));
        EXPECT_EQ(g_state.configured, row.statusSeesIt);
    }
}

// A library index held open by another program: its folder keeps its files,
// and Claude Code its values and the record, so that the next Reset, once
// the index is free, gives back everything.
TEST_F(ResetTest, AHeldIndexKeepsEverythingForTheNextReset) {
    Configure();
    const Utf8String before = ReadRawFile(settings);
    std::vector<SeenBox> boxes;
    {
        // Opening the first index for writing marks it as held during reset; the handle closes at
        // the end of the block, before the second Reset.
        FileHandle writer(CreateFileW(MetaPath(roots[0]).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(writer.Valid());
        boxes = Reset(IDYES);
    }
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].icon, static_cast<UINT>(MB_ICONERROR));
    // Only checks that the held-index line, with its path, appears somewhere in the text.
    EXPECT_NE(boxes[1].text.find(UiTextWith("n_held_rst", MetaPath(roots[0]))), WString::npos) << Narrow(boxes[1].text);
    EXPECT_TRUE(PathExists(ProfilePath(roots[0])));
    EXPECT_TRUE(PathExists(StatePath(roots[0]))) << "it knows what the index selected before";
    EXPECT_EQ(ReadRawFile(settings), before) << "Claude Code's values wait for the next Reset";
    EXPECT_TRUE(g_state.configured);

    // With the index free, the second Reset finishes the job: it reports done, clears the token
    // and removes the profile.
    const auto again = Reset(IDYES);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(Narrow(again[1].text), Narrow(Done));
    EXPECT_EQ(ClaudeCodeToken(), "");
    EXPECT_FALSE(PathExists(ProfilePath(roots[0])));
}

// The editors' Claude Code storage is this tool's to take only where it
// configured the machine, and then it goes where the user can get it back.
TEST_F(ResetTest, TheEditorsStorageGoesToTheRecycleBinOnlyWhereThisToolApplied) {
    // The first Reset runs on a machine that was never configured, so the storage must survive.
    // After Configure, the storage must move to the trash instead.
    const WString storage = prefix.roaming + ExtensionStorageFolders[0];
    prefix.MakeFile(storage + L"\\state.json", "{\"never\": 1}");
    ASSERT_EQ(Reset(IDYES).size(), 2u);
    EXPECT_EQ(ReadRawFile(storage + L"\\state.json"), "{\"never\": 1}") << "a machine this tool never configured";

    Configure();
    ASSERT_EQ(Reset(IDYES).size(), 2u);
    EXPECT_FALSE(PathExists(storage));
    // Wine's Recycle Bin is the desktop's trash folder, in the home that the
    // test bed makes beside the prefix.
    const Utf8String prefixFolder = UnixPath(L"C:\\");
    // The build folder is the part of the Unix path of C: before /wineprefix/; its home folder
    // holds the desktop trash.
    const Utf8String build = prefixFolder.substr(0, prefixFolder.find("/wineprefix/"));
    const WString trash = L"Z:" + Utf8ToWide(build) + L"/home/.local/share/Trash/files/";
    bool recycled = false;
    // The name in the trash may carry a suffix, so every folder matching the pattern is searched
    // for the file.
    for (const WString& name : FindFolderNames(trash + L"anthropic.claude-code*")) {
        recycled |= PathExists(trash + name + L"/state.json");
    }
    EXPECT_TRUE(recycled) << "deleted for good";
}

// A backup beside the settings file is named in the result only if its suffix is .bak followed by
// digits alone and its bytes hold the tool's gateway address or the token Apply wrote. User values
// under those names do not count. Every backup is kept, named or not.
TEST_F(ResetTest, OnlyOurBackupsHoldingOurValuesAreNamed) {
    const std::string address = std::string(GatewayBaseUrl);
    struct Case {
        const char* name;
        const wchar_t* file;
        std::string bytes;
        bool named;
    } cases[] = {
        {"the user's own backup, with their own model", L".backup", "{\"env\": {\"ANTHROPIC_MODEL\": \"opus\"}}", false},
        {"ours, naming gateway entries of the user's", L".bak1",
         "{\"env\": {\"anthropic_auth_token\": \"sk-theirs\", \"ANTHROPIC_BASE_URL\": \"https://corp\"} broken", false},
        {"ours, with our address", L".bak2", "{\"env\": {\"ANTHROPIC_BASE_URL\": \"" + address + "\"} broken", true},
        {"ours, with our token", L".bak3", "{\"env\": {\"x\": 1, \"ANTHROPIC_AUTH_TOKEN\": \"sk-stored\"} broken", true},
        {"not ours: letters after the number", L".bak4x", "{\"ANTHROPIC_AUTH_TOKEN\": \"sk-stored\"", false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Configure();
        // Apply records the fingerprint of the token it writes.
        prefix.MakeFile(settings, "{\"env\": {\"EDITOR\": \"vim\"}}");
        ASSERT_EQ(ApplyClaudeCodeSettings(L"sk-stored", false).outcome, ClaudeCodeWrite::Written);
        // The backup is written after Apply, so Apply cannot touch it.
        const WString backup = prefix.MakeFile(settings + row.file, row.bytes);

        const auto boxes = Reset(IDYES);

        ASSERT_EQ(boxes.size(), 2u);
        if (row.named) {
            EXPECT_EQ(Narrow(boxes[1].text), Narrow(UiTextWith("rst_bak", backup)));
            EXPECT_EQ(boxes[1].icon, static_cast<UINT>(MB_ICONERROR));
        } else {
            EXPECT_EQ(Narrow(boxes[1].text), Narrow(Done));
        }
        EXPECT_TRUE(PathExists(backup)) << "the user's backup is theirs to delete";
        // Deleted by the test, so each row's backup is the only one present.
        DeleteFileW(backup.c_str());
    }
}

// Settings that still hold the token but cannot be cleaned are reported with a cause. Non-UTF-8
// bytes give rst_unread, naming the file; env spelled twice in different letter case gives rst_cc.
// The file stays byte for byte, yet the state files go and the status reads not configured.
TEST_F(ResetTest, WhatIsLeftInClaudeCodeSettingsIsSaidWithItsCause) {
    struct Case {
        const char* name;
        std::string bytes;
        std::wstring text;
    } cases[] = {
        // Not UTF-8, so the clean-up cannot read it, but the entry is there.
        {"unreadable", "{\"env\": {\"ANTHROPIC_AUTH_TOKEN\": \"sk-stored\", \"NOTE\": \"kh\xF3" "a\"}}",
         UiTextWith("rst_unread", settings)},
        {"names that differ only in case", "{\"env\": {\"ANTHROPIC_AUTH_TOKEN\": \"sk-stored\"}, \"ENV\": {}}",
         UiText("rst_cc")},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Configure();
        prefix.MakeFile(settings, row.bytes);
        const auto boxes = Reset(IDYES);
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(Narrow(boxes[1].text), Narrow(row.text));
        EXPECT_EQ(Narrow(boxes[1].caption), "Thất bại");
        EXPECT_EQ(ReadRawFile(settings), row.bytes);
        EXPECT_FALSE(PathExists(StatePath(roots[0])));
        EXPECT_FALSE(g_state.configured);
    }
}

// Settings that cannot be written keep our values: the answer names the
// file and the values.
TEST_F(ResetTest, ValuesLeftInClaudeCodeSettingsAreNamed) {
    Configure();
    prefix.MakeFile(settings, "{\"env\": {\"ANTHROPIC_BASE_URL\": \"" + std::string(GatewayBaseUrl) +
                                  "\", \"EDITOR\": \"vim\", \"ANTHROPIC_AUTH_TOKEN\": \"sk-stored\"}}");
    // chattr +i makes the file immutable on the Unix side; the test is skipped where that fails,
    // and the flag is cleared right after Reset.
    if (RunUnixProgram({"chattr", "+i", UnixPath(settings)}) != 0) GTEST_SKIP() << "chattr +i is not available";
    const auto boxes = Reset(IDYES);
    RunUnixProgram({"chattr", "-i", UnixPath(settings)});
    ASSERT_EQ(boxes.size(), 2u);
    // Only the two values the tool wrote are named, not EDITOR.
    EXPECT_EQ(Narrow(boxes[1].text), Narrow(WString(UiText("rst_left")) + L"\n\n" +
                                            UiTextWith("n_left", settings, L"ANTHROPIC_BASE_URL, ANTHROPIC_AUTH_TOKEN")));
}

// A truncated record cannot be parsed, so reset keeps it and names it with rst_rec.
TEST_F(ResetTest, ARecordThatCannotBeReadIsKeptAndSaid) {
    Configure();
    const WString record = claudeCode + L"\\tarnwick-originals.json";
    prefix.MakeFile(record, "{\"version\": 2, \"names\": {\"ANTHROPIC_API_KEY\": {\"original\": \"sk-own");
    const auto boxes = Reset(IDYES);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(Narrow(boxes[1].text), Narrow(UiTextWith("rst_rec", record)));
    EXPECT_TRUE(PathExists(record));
}

}  // namespace
