#include "engine/reset_workflow.h"

#include "engine/claude_code_settings.h"
#include "engine/status.h"
#include "ui/window_dialog.h"
#include "engine/gateway_profile.h"
#include "host/handles.h"
#include "ui/text_catalogue.h"
#include "workflow_fixture.h"

#include <windows.h>

namespace {

const wchar_t Question[] = L"Xóa cấu hình DeepSeek của Claude Desktop + Claude Code trên máy này?";
const wchar_t Done[] = L"Đã reset.\n\nKhởi động lại Claude Desktop / reload VS Code nếu đang mở.";

class ResetTest : public WorkflowTest {
protected:
    const std::string otherMeta = "{\"appliedId\": \"mine\", \"entries\": [{\"id\": \"mine\"}]}";

    void Configure() {
        for (const WString& root : roots) {
            prefix.MakeFile(ProfilePath(root), BuildGatewayProfileDocument("sk-stored"));
            prefix.MakeFile(StatePath(root), BuildStateDocument("sk-stored"));
        }
        prefix.MakeFile(MetaPath(roots[0]), "{\"appliedId\": \"" + std::string(GatewayProfileId) +
                                                "\", \"entries\": [{\"id\": \"other\"}, {\"id\": \"" +
                                                std::string(GatewayProfileId) + "\"}]}");
        prefix.MakeFile(MetaPath(roots[1]), otherMeta);
        prefix.MakeFile(settings, "{\"env\": {\"ANTHROPIC_AUTH_TOKEN\": \"sk-stored\", \"EDITOR\": \"vim\"}}");
        prefix.MakeFile(prefix.roaming + ExtensionStorageFolders[0] + L"\\state.json", "{}");
        RefreshStatus();
        ASSERT_TRUE(g_state.configured);
    }

    std::vector<SeenBox> Reset(int answer) {
        MessageBoxWatcher watcher({answer});
        RunReset(WindowDialog());
        return watcher.Boxes();
    }
};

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

TEST_F(ResetTest, AnsweringYesRemovesWhatTheApplyWrote) {
    Configure();
    window.TypeKey(L"typed");
    g_state.showKey = true;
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
    const auto boxes = Reset(IDYES);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(Narrow(boxes[1].text), Narrow(Done));
    EXPECT_EQ(log.Lines(L"powershell_commands.txt").size(), 1u) << "the clean-up script still runs";
    EXPECT_FALSE(PathExists(MetaPath(roots[0])));
}

// The second box says the reset failed.
void ExpectFailureReported(const std::vector<SeenBox>& boxes) {
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(Narrow(boxes[1].text), Narrow(L"Không ghi được cấu hình.\n\nĐóng Claude Desktop rồi thử lại."));
    EXPECT_EQ(Narrow(boxes[1].caption), "Thất bại");
    EXPECT_EQ(boxes[1].icon, static_cast<UINT>(MB_ICONERROR));
}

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
            for (const WString& root : roots) DeleteFileW(StatePath(root).c_str());
        }
        const WString locked = row.profile ? ProfilePath(roots[1]) : StatePath(roots[1]);
        const Utf8String stored = ReadRawFile(locked);
        FileHandle holder(CreateFileW(locked.c_str(), row.access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(holder.Valid());

        const auto boxes = Reset(IDYES);
        holder.Reset();

        ExpectFailureReported(boxes);
        EXPECT_EQ(ReadRawFile(locked), stored);
        EXPECT_FALSE(PathExists(StatePath(roots[0])));
        EXPECT_FALSE(PathExists(ProfilePath(roots[0])));
        EXPECT_EQ(g_state.configured, row.statusSeesIt);
    }
}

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
        DeleteFileW(backup.c_str());
    }
}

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
