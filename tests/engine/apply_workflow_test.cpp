/*
 * Runs the Apply workflow end to end against fakes. Each test types a key into the fixture's
 * window and runs RunApply under a MessageBoxWatcher, which records every message box and answers
 * questions from a list. It then checks the boxes, the files under each Claude Desktop root,
 * Claude Code's settings and g_state. FakeGateway and FakeProxy answer the network requests, and
 * copies of claude_helper.exe run as the clients' processes. Managed settings come from
 * ScopedRegistryValue or from files. Several tests run a second Apply or RunReset on the same
 * fixture, so their later checks rest on what the earlier step left.
 */
#include "engine/apply_workflow.h"

#include "engine/claude_code_settings.h"
#include "engine/reset_workflow.h"
#include "engine/status.h"
#include "ui/window_dialog.h"
#include "host/handles.h"
#include "support/fake_gateway.h"
#include "support/fake_proxy.h"
#include "ui/text_catalogue.h"
#include "workflow_fixture.h"

#include <windows.h>
#include <tlhelp32.h>

#include <functional>
#include <memory>

namespace {

// The success text of a first Apply, kept literal rather than read through UiText so the tests pin
// its words; answers that carry notes must start with it.
const wchar_t OkText[] =
    L"Đã ghi key DeepSeek cho Claude Desktop và Claude Code.\n\nClaude Desktop: thoát hẳn rồi mở lại → Continue with "
    L"Gateway.\nClaude Code: chạy lại claude.\nVS Code/Cursor: reload window (Ctrl+Shift+P → Reload Window).";
// The success text when a configuration is already there: a later Apply, with another key or with
// the same one.
const wchar_t UpdateText[] =
    L"Đã đổi key. Lịch sử chat được giữ nguyên.\n\nClaude Desktop: thoát hẳn rồi mở lại.\nVS Code/Cursor: reload "
    L"window nếu đang mở.";
// The failure when no Claude Desktop root could be written; when only Claude Code's step failed,
// the tests expect HalfDoneNote after it.
const wchar_t FailWriteText[] = L"Không ghi được cấu hình.\n\nĐóng Claude Desktop rồi thử lại.";

// The success when Tarnwick closed Claude Desktop to write: it starts it again.
WString RestartText() { return UiText("ok_r"); }
// What the success adds when the editors' data went to the Recycle Bin.
WString MovedNote(const wchar_t* editors) { return L"\n\n" + UiTextWith("moved", editors); }

// What an answer adds when Claude Desktop's files were written and Claude
// Code's were not.
WString HalfDoneNote() { return UiText("n_half"); }

// Runs an Apply the way a click would: the key is typed into the fixture's window, and RunApply
// gets the field's text untrimmed.
class ApplyTest : public WorkflowTest {
protected:
    // The watcher has no answers, so this suits Applies that ask nothing; it returns every box in
    // the order shown.
    std::vector<SeenBox> Apply(const WString& typed) {
        window.TypeKey(typed);
        MessageBoxWatcher watcher;
        RunApply(WindowDialog(), window.KeyFieldText());
        return watcher.Boxes();
    }

    // An Apply that first asks (Claude Desktop runs, or the editors' data
    // would move), answered with answer: that question's words, which it
    // checks, and the boxes after it.
    std::vector<SeenBox> ApplyAsked(const WString& typed, const WString& question, int answer = IDYES) {
        window.TypeKey(typed);
        MessageBoxWatcher watcher({answer});
        RunApply(WindowDialog(), window.KeyFieldText());
        std::vector<SeenBox> boxes = watcher.Boxes();
        // With no box at all the test fails but still returns, so the caller's own box checks fail
        // instead of reading past the end.
        if (boxes.empty()) {
            ADD_FAILURE() << "no question";
            return boxes;
        }
        // Checks the question's words, caption, buttons and default before erasing it, so callers
        // see only the boxes that follow the answer.
        EXPECT_EQ(Narrow(boxes[0].text), Narrow(question));
        EXPECT_EQ(Narrow(boxes[0].caption), Narrow(UiText("q_t")));
        EXPECT_EQ(boxes[0].buttons, static_cast<UINT>(MB_YESNO));
        EXPECT_EQ(boxes[0].defaultButton, IDNO) << "Enter must not close Claude Desktop or move data";
        boxes.erase(boxes.begin());
        return boxes;
    }

    // Puts a state.json in the first editor storage folder under roaming so the folder is not
    // empty; first Applies ask to move it, and tests check whether it is gone afterwards.
    WString ExtensionStorage() {
        const WString path = prefix.roaming + ExtensionStorageFolders[0];
        prefix.MakeFile(path + L"\\state.json", "{}");
        return path;
    }
};

// Zero when the attributes cannot be read, since data starts zeroed and the call's result is not
// checked; a file that was never written then fails the ordering check in the first test.
FILETIME CreationTime(const WString& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    return data.ftCreationTime;
}

// Starts a copy of the Claude stand-in at path that keeps running.
KernelHandle StartStayingCopy(const WString& path, const WString& arguments = L"") {
    // The folder may not exist yet in the test prefix, and CopyFileW does not create folders.
    CreateDirectoryChain(ParentFolder(path));
    EXPECT_TRUE(CopyFileW(HelperPath(L"claude_helper.exe").c_str(), path.c_str(), FALSE));
    // arguments is appended as it is, so it must begin with a space, as the first test's --spawn
    // does.
    KernelHandle running = StartProgram(L"\"" + path + L"\" --stay" + arguments);
    EXPECT_TRUE(running.Valid());
    return running;
}

// The processes whose parent is parentId.
std::vector<KernelHandle> ChildProcesses(DWORD parentId) {
    std::vector<KernelHandle> children;
    // One snapshot of every process; a child started after it is not seen.
    SnapshotHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    // Walks the snapshot with Process32FirstW, then Process32NextW, until either reports no more
    // entries.
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
        if (entry.th32ParentProcessID != parentId) continue;
        // Opened only for terminating and waiting, which is all the tests do with these handles.
        children.emplace_back(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID));
    }
    return children;
}

TEST_F(ApplyTest, WholeRoadFromTypedKeyToSuccessBox) {
    FakeGateway gateway(200, ModelList({"velm/deepseek-v4.1-flash"}));
    const WString install = prefix.Track(prefix.local + L"\\Programs\\Claude");
    const WString claude = install + L"\\Claude.exe";
    // The install folder gets an app.asar, so the copy of the helper sits where an installed
    // Claude Desktop would.
    prefix.MakeFile(install + L"\\resources\\app.asar", "electron archive");
    // What Claude Desktop started, an editor say, is not Claude Desktop.
    const WString editor = prefix.Track(prefix.local + L"\\twk-editor") + L"\\editor.exe";
    CreateDirectoryChain(ParentFolder(editor));
    ASSERT_TRUE(CopyFileW(HelperPath(L"claude_helper.exe").c_str(), editor.c_str(), FALSE));
    // The copy started as Claude.exe spawns the editor copy, so the editor is its child; the test
    // later checks that ending Claude Desktop spares it.
    KernelHandle process = StartStayingCopy(claude, L" --spawn \"" + editor + L"\"");
    // Claude Code's own client, with the same image name, must live on.
    KernelHandle claudeCode = StartStayingCopy(prefix.Track(prefix.profile + L"\\.local") + L"\\bin\\claude.exe");
    // Three launches: Claude.exe, the editor it spawned and the client in .local\bin. Waiting for
    // all of them keeps the Apply from looking before they run.
    ASSERT_EQ(log.WaitForLines(L"launched.txt", 3).size(), 3u);
    // Taken before the Apply, while Claude.exe is still there as the parent to look under; exactly
    // one child, the editor, is expected.
    std::vector<KernelHandle> children = ChildProcesses(GetProcessId(process.Get()));
    ASSERT_EQ(children.size(), 1u);
    // The key is typed with spaces on both sides; the gateway and every file get it trimmed.
    const auto boxes = ApplyAsked(L"  sk-velmora-0001  ", UiText("q_close"));

    // Claude Desktop was closed for the write, so the success is the restart text, not OkText.
    ExpectOneBox(boxes, RestartText().c_str(), L"Thành công", MB_ICONINFORMATION);
    EXPECT_EQ(gateway.Requests().at(0).apiKey, "sk-velmora-0001");
    EXPECT_EQ(WaitForSingleObject(claudeCode.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "Claude Code was ended";
    EXPECT_EQ(WaitForSingleObject(children[0].Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "what Claude Desktop started was ended with it";
    // The survivors are ended here and waited on for up to five seconds each, so they do not
    // outlive the test.
    TerminateProcess(children[0].Get(), 0);
    WaitForSingleObject(children[0].Get(), 5000);
    TerminateProcess(claudeCode.Get(), 0);
    WaitForSingleObject(claudeCode.Get(), 5000);
    // Claude.exe must already be gone, with no wait: the Apply ended it before answering.
    ASSERT_EQ(WaitForSingleObject(process.Get(), 0), WAIT_OBJECT_0) << "Claude.exe is still running";
    // CompareFileTime returns -1, 0 or 1. Anything above 0 would mean the first developer settings
    // file was created while Claude.exe still ran.
    FILETIME created, exited, kernel, user;
    GetProcessTimes(process.Get(), &created, &exited, &kernel, &user);
    const FILETIME firstWrite = CreationTime(prefix.roaming + L"\\Claude\\developer_settings.json");
    EXPECT_LE(CompareFileTime(&exited, &firstWrite), 0) << "a file was written before Claude.exe had ended";

    const Utf8String key = "sk-velmora-0001";
    // Each root gets the same three documents, built from the trimmed key.
    for (const WString& root : roots) {
        SCOPED_TRACE(Narrow(root));
        EXPECT_EQ(ReadRawFile(ProfilePath(root)), BuildGatewayProfileDocument(key));
        EXPECT_EQ(ReadRawFile(MetaPath(root)), BuildMetaDocument());
        EXPECT_EQ(ReadRawFile(StatePath(root)), BuildStateDocument(key));
    }
    // Every developer settings path the engine collects holds the same document; the test expects
    // seven paths.
    DeveloperSettingsPaths paths = CollectDeveloperSettingsPaths();
    EXPECT_EQ(paths.count, 7);
    for (int i = 0; i < paths.count; ++i) EXPECT_EQ(ReadRawFile(paths.paths[i]), DeveloperSettingsDocument);
    EXPECT_EQ(ClaudeCodeToken(), "sk-velmora-0001");
    // The count of env members pins what this Apply writes into Claude Code's settings; adding or
    // removing a variable changes it.
    EXPECT_EQ(ParseJson(ReadRawFile(settings))["env"].size(), 12u);

    EXPECT_TRUE(g_state.configured);
    // The status line shows the trimmed key.
    EXPECT_EQ(g_state.keyLine, L"Key: sk-velmora-0001");
    EXPECT_EQ(window.KeyFieldText(), L"  sk-velmora-0001  ") << "the field keeps the text as typed";
    // A fourth launch line appears only when the Apply starts Claude Desktop again.
    const auto launched = log.WaitForLines(L"launched.txt", 4);
    ASSERT_EQ(launched.size(), 4u) << "the three running copies, then the one the Apply started";
    EXPECT_EQ(launched[3], Narrow(claude));
    // The relaunched copy logs what it inherited. Its fourth line has nothing after the colon, so
    // none of the variables reached it.
    EXPECT_EQ(log.WaitForLines(L"inherited.txt", 4).at(3), "inherited:") << "the key stays out of Claude Desktop";
    // The Apply's own process must not keep these variables either, or every program it starts
    // would inherit them.
    for (const wchar_t* name : {L"TWK_APIKEY", L"TWK_BASE_URL", L"TWK_MODEL"}) EXPECT_EQ(EnvironmentValue(name), L"");
}

// No to the question leaves Claude Desktop running and writes nothing; the
// question names only what applies.
TEST_F(ApplyTest, NoToTheQuestionBeforeWritingLeavesEverythingAsItWas) {
    FakeGateway gateway(200, ModelList({"deepseek-chat"}));
    const WString install = prefix.Track(prefix.local + L"\\Programs\\Claude");
    prefix.MakeFile(install + L"\\resources\\app.asar", "electron archive");
    KernelHandle process = StartStayingCopy(install + L"\\Claude.exe");
    ASSERT_EQ(log.WaitForLines(L"launched.txt", 1).size(), 1u);
    const WString storage = ExtensionStorage();
    // Claude Desktop runs and editor storage exists, so one question covers both actions and names
    // only the editor whose storage is there; the answer is No.
    const auto boxes = ApplyAsked(L"sk-not-now-0001", UiTextWith("q_both", L"VS Code"), IDNO);
    // A No gives an information box, not a failure.
    ExpectOneBox(boxes, UiText("not_written"), UiText("nw_t"), MB_ICONINFORMATION);
    EXPECT_EQ(WaitForSingleObject(process.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "Claude Desktop was ended";
    // No root profile and no Claude Code settings exist: nothing was written anywhere.
    for (const WString& root : roots) EXPECT_FALSE(PathExists(ProfilePath(root))) << Narrow(root);
    EXPECT_FALSE(PathExists(settings));
    EXPECT_TRUE(PathExists(storage + L"\\state.json"));
    EXPECT_EQ(gateway.RequestsFor("/v1/messages"), 0u) << "test messages for a configuration not written";
    // Ended here because the Apply left it running.
    TerminateProcess(process.Get(), 0);
    WaitForSingleObject(process.Get(), 5000);
}

TEST_F(ApplyTest, NothingRunningMeansNothingEndedAndNoWait) {
    const ULONGLONG start = GetTickCount64();
    // With no copy running, StopClaudeDesktop ends none and must return before ProcessExitWaitMs
    // has passed, so it skips the wait for exits.
    EXPECT_EQ(StopClaudeDesktop(), 0);
    EXPECT_LT(GetTickCount64() - start, ProcessExitWaitMs) << "it waited with nothing ended";
}

TEST_F(ApplyTest, SettingsThatClaudeCodeReadsOtherwiseAreLeftAndReported) {
    FakeGateway gateway(200, ModelList({"deepseek-chat"}));
    // Two settings files whose member names clash once compared in ASCII lower case: ENV beside
    // the env the Apply writes, and two hooks members that differ only in case.
    for (const std::string original : {"{\"ENV\": {\"EDITOR\": \"vim\"}}", "{\"hooks\": {}, \"Hooks\": {}}"}) {
        SCOPED_TRACE(original);
        prefix.MakeFile(settings, original);
        // Claude Code's failure text plus the half-done note, since Claude Desktop's files were
        // written before this step.
        ExpectOneBox(Apply(L"sk-case-clash"), (UiText("fail_cc") + (L"\n\n" + HalfDoneNote())).c_str(), L"Thất bại",
                     MB_ICONERROR);
        // The settings file is left byte for byte, and no .bak file is made beside it.
        EXPECT_EQ(ReadRawFile(settings), original);
        EXPECT_EQ(FindFileNames(claudeCode + L"\\*"), std::vector<WString>{L"settings.json"}) << "no backup";
        // The state shows a configuration still to finish, not a configured one.
        EXPECT_FALSE(g_state.configured);
        EXPECT_EQ(g_state.statusText, L"Chưa xong: bấm Áp dụng lại");
    }
}

// Settings of higher rank than ours: the answer and the card say who decides.
class ManagedApplyTest : public ApplyTest {
protected:
    // Managed settings locations: one under Program Files, one under ProgramData, and a drop-in
    // file in the managed-settings.d folder beside the ProgramData one.
    WString programFilesFile = ProgramFilesFolder() + L"\\ClaudeCode\\managed-settings.json";
    WString programDataFile = ProgramDataFolder() + L"\\ClaudeCode\\managed-settings.json";
    WString dropInFile = ProgramDataFolder() + L"\\ClaudeCode\\managed-settings.d\\50-gateway.json";

    // Tracks both ClaudeCode folders through prefix before any test writes into them; the drop-in
    // folder lies inside the ProgramData one.
    void SetUp() override {
        prefix.Track(ParentFolder(programFilesFile));
        prefix.Track(ParentFolder(programDataFile));
    }

    // The fixture's window is never shown: the line's own style tells.
    bool CardLineShown() const { return (GetWindowLongW(g_state.managedLabel, GWL_STYLE) & WS_VISIBLE) != 0; }
    // Copies at most 127 characters and the terminating null, so a longer line comes back cut.
    WString CardLine() const {
        wchar_t text[128] = {};
        GetWindowTextW(g_state.managedLabel, text, 128);
        return text;
    }
};

// The ScopedRegistryValue lives as long as the returned pointer, and shared_ptr<void> still
// destroys it as a ScopedRegistryValue. That lets registry cases and file cases share one return
// type.
std::shared_ptr<void> Policy(HKEY root, const wchar_t* key, const wchar_t* name, const WString& value) {
    return std::make_shared<ScopedRegistryValue>(root, key, name, value);
}

TEST_F(ManagedApplyTest, EachManagedSourceTurnsTheAnswerIntoAWarningThatNamesIt) {
    FakeGateway gateway(200, ModelList({"deepseek-chat"}));
    // Claude Code settings whose env sets the base URL, stored as a registry value by the machine
    // policy case.
    const WString codeEnv = L"{\"env\": {\"ANTHROPIC_BASE_URL\": \"https://llm.corp.example\"}}";
    // Per case: how to make the managed source, the place the answer must name, the setting it
    // must name (none for Claude Desktop's policies) and the expected card line.
    struct Case {
        const char* name;
        std::function<std::shared_ptr<void>()> make;
        WString where;
        const char* names;  // nullptr for Claude Desktop
        const wchar_t* cardLine;
    } cases[] = {
        {"Desktop policy, machine",
         [] { return Policy(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Policies\\Claude", L"inferenceProvider", L"vertex"); },
         L"HKLM\\SOFTWARE\\Policies\\Claude", nullptr, L"Claude Desktop: theo chính sách"},
        {"Desktop policy, user",
         [] { return Policy(HKEY_CURRENT_USER, L"SOFTWARE\\Policies\\Claude", L"inferenceProvider", L"vertex"); },
         L"HKCU\\SOFTWARE\\Policies\\Claude", nullptr, L"Claude Desktop: theo chính sách"},
        {"Code policy, machine",
         [&] { return Policy(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Policies\\ClaudeCode", L"Settings", codeEnv); },
         L"HKLM\\SOFTWARE\\Policies\\ClaudeCode (Settings)", "ANTHROPIC_BASE_URL", L"Claude Code: theo thiết lập quản lý"},
        {"Code policy, user",
         [] { return Policy(HKEY_CURRENT_USER, L"SOFTWARE\\Policies\\ClaudeCode", L"Settings", L"{\"apiKeyHelper\": \"k\"}"); },
         L"HKCU\\SOFTWARE\\Policies\\ClaudeCode (Settings)", "apiKeyHelper", L"Claude Code: theo thiết lập quản lý"},
        {"Code file, Program Files",
         [this] {
             // File cases write the file and return an empty pointer; the loop deletes the files
             // itself.
             prefix.MakeFile(programFilesFile, "{\"env\": {\"ANTHROPIC_AUTH_TOKEN\": \"sk-corp\"}}");
             return std::shared_ptr<void>();
         },
         programFilesFile, "ANTHROPIC_AUTH_TOKEN", L"Claude Code: theo thiết lập quản lý"},
        {"Code file, ProgramData",
         [this] {
             prefix.MakeFile(programDataFile, "{\"env\": {\"ANTHROPIC_MODEL\": \"corp-model\"}}");
             return std::shared_ptr<void>();
         },
         programDataFile, "ANTHROPIC_MODEL", L"Claude Code: theo thiết lập quản lý"},
        {"Code drop-in beside the file",
         [this] {
             prefix.MakeFile(dropInFile, "{\"env\": {\"ANTHROPIC_BASE_URL\": \"https://llm.corp.example\"}}");
             return std::shared_ptr<void>();
         },
         dropInFile, "ANTHROPIC_BASE_URL", L"Claude Code: theo thiết lập quản lý"},
    };
    // Each case starts with no roots, so every Apply is a first Apply and its answer starts with
    // OkText.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        for (const WString& root : roots) RemoveTree(root);
        // made keeps a registry value set until the end of this pass.
        const std::shared_ptr<void> made = row.make();
        const auto boxes = Apply(L"sk-managed-elsewhere");
        ASSERT_EQ(boxes.size(), 1u);
        const WString text = boxes[0].text;
        EXPECT_EQ(Narrow(boxes[0].caption), Narrow(UiText("warn_t")));
        EXPECT_EQ(boxes[0].icon, static_cast<UINT>(MB_ICONWARNING));
        // rfind from position 0 matches only at the start, so this is a prefix test.
        EXPECT_EQ(text.rfind(OkText, 0), 0u) << "it first says what was written";
        EXPECT_NE(text.find(row.where), WString::npos) << Narrow(text);
        if (row.names) {
            EXPECT_NE(text.find(Utf8ToWide(row.names)), WString::npos) << Narrow(text);
        }
        // The sentence for the client, up to where it names the source.
        const WString sentence = UiText(row.names ? "mg_code" : "mg_desk");
        // The sentence is cut at its first % so only the fixed words before the placeholder are
        // looked for; a sentence with no % is searched whole, since substr to npos keeps it all.
        EXPECT_NE(text.find(sentence.substr(0, sentence.find(L'%'))), WString::npos) << Narrow(text);
        EXPECT_NE(text.find(UiText("mg_ask")), WString::npos);
        EXPECT_TRUE(CardLineShown());
        EXPECT_EQ(CardLine(), row.cardLine);
        // A managed source warns but does not stop the write.
        EXPECT_EQ(ReadRawFile(StatePath(roots[0])), BuildStateDocument("sk-managed-elsewhere")) << "still written";
        // Every managed file goes before the next case, so that case sees only its own source.
        RemoveTree(programFilesFile);
        RemoveTree(programDataFile);
        RemoveTree(ParentFolder(dropInFile));
    }
    // With every source gone, a fresh status hides the card line.
    RefreshStatus();
    EXPECT_FALSE(CardLineShown());
}

TEST_F(ManagedApplyTest, ManagedSettingsThatLeaveOursAloneChangeNothing) {
    FakeGateway gateway(200, ModelList({"deepseek-chat"}));
    // Managed settings that deny a command and set HTTPS_PROXY touch nothing this Apply writes, so
    // there is no warning and no card line.
    prefix.MakeFile(programFilesFile, "{\"permissions\": {\"deny\": [\"Bash(curl:*)\"]}, \"env\": {\"HTTPS_PROXY\": \"p\"}}");
    ExpectOneBox(Apply(L"sk-managed-other-things"), OkText, L"Thành công", MB_ICONINFORMATION);
    EXPECT_FALSE(CardLineShown());
}

TEST_F(ManagedApplyTest, AManagedFileThatCannotBeReadIsNamed) {
    FakeGateway gateway(200, ModelList({"deepseek-chat"}));
    // A Desktop policy and an unreadable Code file are both present, so the card line names both
    // clients.
    ScopedRegistryValue desktop(HKEY_CURRENT_USER, L"SOFTWARE\\Policies\\Claude", L"inferenceProvider", L"vertex");
    // JSON cut off right after the env name cannot be parsed.
    prefix.MakeFile(programDataFile, "{\"env\": ");
    // 0 switches the boxes to English, so the literal English sentence below can be matched.
    g_state.UiLanguage = 0;
    const auto boxes = Apply(L"sk-managed-unreadable");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(L"there are managed settings in " + programDataFile + L", but they could not be read"),
              WString::npos)
        << Narrow(boxes[0].text);
    EXPECT_NE(boxes[0].text.find(L"HKCU\\SOFTWARE\\Policies\\Claude"), WString::npos);
    EXPECT_EQ(CardLine(), L"Desktop + Code: managed by policy");
}

TEST_F(ApplyTest, KeyWithQuoteAndBackslashSurvivesARestartAndASecondApply) {
    FakeGateway gateway(200, ModelList({"deepseek-chat"}));
    // As text, the key is sk- followed by quoted in quotes, then back between backslashes. JSON
    // needs each quote and backslash escaped.
    const WString key = L"sk-\"quoted\"\\back\\";
    ExpectOneBox(Apply(key), OkText, L"Thành công", MB_ICONINFORMATION);
    EXPECT_EQ(gateway.Requests().at(0).apiKey, Narrow(key));
    EXPECT_EQ(ClaudeCodeToken(), Narrow(key));
    const Utf8String profile = ReadRawFile(ProfilePath(roots[0]));
    const Utf8String state = ReadRawFile(StatePath(roots[0]));
    // The state holds the key escaped: each of the two quotes becomes backslash-quote and each of
    // the two backslashes becomes two, four escapes in all.
    EXPECT_EQ(state, BuildStateDocument("sk-\\\"quoted\\\"\\\\back\\\\"));

    // What a restart shows: the stored key fills the empty field.
    window.TypeKey(L"");
    // With the field empty, RefreshStatus reads the stored key back. Getting the exact key proves
    // the escapes were undone on reading.
    RefreshStatus();
    EXPECT_EQ(window.KeyFieldText(), key);
    EXPECT_EQ(g_state.keyLine, L"Key: " + key);

    // Applying the shown key again is an update: both files stay byte for byte, and Claude Code
    // keeps the key.
    ExpectOneBox(Apply(window.KeyFieldText()), UpdateText, L"Thành công", MB_ICONINFORMATION);
    EXPECT_EQ(ReadRawFile(ProfilePath(roots[0])), profile);
    EXPECT_EQ(ReadRawFile(StatePath(roots[0])), state);
    EXPECT_EQ(ClaudeCodeToken(), Narrow(key));
}

TEST_F(ApplyTest, FirstApplyClearsExtensionStorageAndAnUpdateKeepsIt) {
    FakeGateway gateway(200, ModelList({"deepseek-chat"}));
    const WString storage = ExtensionStorage();
    // The first Apply asks to move the editor storage, and its success notes the move.
    ExpectOneBox(ApplyAsked(L"sk-first-key-1", UiTextWith("q_move", L"VS Code")), (OkText + MovedNote(L"VS Code")).c_str(),
                 L"Thành công", MB_ICONINFORMATION);
    EXPECT_FALSE(PathExists(storage));

    // Storage made again after the first Apply survives the second, which only changes the key.
    ExtensionStorage();
    ExpectOneBox(Apply(L"sk-second-key-2"), UpdateText, L"Thành công", MB_ICONINFORMATION);
    EXPECT_TRUE(PathExists(storage));
    EXPECT_EQ(ClaudeCodeToken(), "sk-second-key-2");
    EXPECT_EQ(g_state.keyLine, L"Key: sk-second-key-2");
}

TEST_F(ApplyTest, ClaudeDesktopsOwnEntriesAndSettingsStay) {
    FakeGateway gateway(200, ModelList({"deepseek-chat"}));
    const WString developer = prefix.roaming + L"\\Claude\\developer_settings.json";
    // Claude Desktop's files before the Apply: its own profile, and an index that selects it with
    // a sort order. Developer tools are off with a zoom in roaming, and already on in local.
    prefix.MakeFile(roots[0] + L"\\configLibrary\\work-profile.json", "{\"inferenceProvider\": \"bedrock\"}");
    prefix.MakeFile(MetaPath(roots[0]), "{\"appliedId\": \"work-profile\", \"entries\": [{\"id\": \"work-profile\", "
                                        "\"name\": \"Công ty\"}], \"sortOrder\": \"name\"}");
    prefix.MakeFile(developer, "{\"allowDevTools\": false, \"zoom\": 1.25}");
    const std::string alreadyOn = "{\"allowDevTools\":true,\"x\":[1]}";
    prefix.MakeFile(prefix.local + L"\\Claude\\developer_settings.json", alreadyOn);

    ExpectOneBox(Apply(L"sk-shared-files"), OkText, L"Thành công", MB_ICONINFORMATION);
    const Json meta = ParseJson(ReadRawFile(MetaPath(roots[0])));
    // Our profile is selected and appended after the existing entry, while the other index members
    // stay.
    EXPECT_EQ(StringMember(meta, "appliedId"), std::string(GatewayProfileId));
    EXPECT_EQ(meta["entries"], Json::parse("[{\"id\": \"work-profile\", \"name\": \"Công ty\"}, {\"id\": \"" +
                                           std::string(GatewayProfileId) + "\", \"name\": \"Velmora DeepSeek\"}]"));
    EXPECT_EQ(StringMember(meta, "sortOrder"), "name");
    // Root 1 had no index, so it gets a fresh one.
    EXPECT_EQ(ReadRawFile(MetaPath(roots[1])), BuildMetaDocument()) << "a missing index is written as ever";
    EXPECT_EQ(ParseJson(ReadRawFile(developer)), Json({{"allowDevTools", true}, {"zoom", 1.25}}));
    // Compared raw: a file already on is not even rewritten, so its spacing and its x member stay.
    EXPECT_EQ(ReadRawFile(prefix.local + L"\\Claude\\developer_settings.json"), alreadyOn) << "left byte for byte";
    // Claude-3p had no developer settings, so the Apply makes the standard document there.
    EXPECT_EQ(ReadRawFile(prefix.roaming + L"\\Claude-3p\\developer_settings.json"), DeveloperSettingsDocument);
    // No .tmp file from the replacing writes is left in configLibrary.
    EXPECT_TRUE(FindFileNames(roots[0] + L"\\configLibrary\\*.tmp").empty()) << "no new file stayed behind";

    // A second Apply keeps what was applied before ours, for the Reset.
    ExpectOneBox(Apply(L"sk-shared-files-2"), UpdateText, L"Thành công", MB_ICONINFORMATION);
    // Yes answers Reset's question.
    MessageBoxWatcher watcher({IDYES});
    RunReset(WindowDialog());
    const Json reset = ParseJson(ReadRawFile(MetaPath(roots[0])));
    // Reset selects the profile applied before the first Apply. The second Apply therefore must
    // not have recorded ours as the earlier selection.
    EXPECT_EQ(StringMember(reset, "appliedId"), "work-profile");
    EXPECT_EQ(reset["entries"], Json::parse("[{\"id\": \"work-profile\", \"name\": \"Công ty\"}]"));
    // Root 1's index, which the Apply created, becomes ClearedMetaDocument, and the test pins its
    // size at 39 bytes.
    EXPECT_EQ(ReadRawFile(MetaPath(roots[1])), ClearedMetaDocument);
    EXPECT_EQ(ClearedMetaDocument.size(), 39u);
    // Developer tools as they were before the first Apply.
    EXPECT_EQ(ParseJson(ReadRawFile(developer)), Json({{"allowDevTools", false}, {"zoom", 1.25}}));
    EXPECT_EQ(ReadRawFile(prefix.local + L"\\Claude\\developer_settings.json"), alreadyOn) << "on before, on after";
    EXPECT_FALSE(PathExists(prefix.roaming + L"\\Claude-3p\\developer_settings.json")) << "made by Apply";
    EXPECT_FALSE(PathExists(DevToolsRecordPath(developer)));
}

TEST_F(ApplyTest, AnIndexThatCannotBeReadIsKeptAndNamed) {
    FakeGateway gateway(200, ModelList({"deepseek-chat"}));
    // An index cut off inside its entries array cannot be parsed.
    const std::string broken = "{\"appliedId\": \"work\", \"entries\": [";
    prefix.MakeFile(MetaPath(roots[0]), broken);
    const auto boxes = Apply(L"sk-broken-index");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_EQ(boxes[0].text.rfind(OkText, 0), 0u);
    // The warning names backup number 1, the first free one, since no backup stood beside the
    // index.
    EXPECT_NE(boxes[0].text.find(UiTextWith("n_desk_bak", MetaPath(roots[0]) + L".bak1")), WString::npos)
        << Narrow(boxes[0].text);
    EXPECT_EQ(ReadRawFile(MetaPath(roots[0]) + L".bak1"), broken);
    // The broken index is replaced by a fresh one.
    EXPECT_EQ(ReadRawFile(MetaPath(roots[0])), BuildMetaDocument());
}

TEST_F(ApplyTest, SettingsThatCannotBeReadAreKeptAndNamed) {
    FakeGateway gateway(200, ModelList({"deepseek-chat"}));
    // 0xF4 starts a four-byte UTF-8 sequence, and the i after it is no continuation byte. The file
    // is therefore not strict UTF-8, though its JSON shape is fine.
    const std::string unreadable = "{\"hooks\": {\"x\": 1}, \"theme\": \"t\xF4i\"}";
    prefix.MakeFile(settings, unreadable);
    const auto boxes = Apply(L"sk-unreadable-settings");
    ASSERT_EQ(boxes.size(), 1u);
    // A note, not a warning: the write went on after keeping the old file as .bak1.
    EXPECT_EQ(Narrow(boxes[0].caption), Narrow(UiText("note_t")));
    EXPECT_NE(boxes[0].text.find(UiTextWith("n_cc_bak", settings + L".bak1")), WString::npos) << Narrow(boxes[0].text);
    EXPECT_EQ(ReadRawFile(settings + L".bak1"), unreadable);
}

TEST_F(ApplyTest, OneRootFailingIsEnoughWhenAnotherSucceeds) {
    FakeGateway gateway(200, ModelList({"deepseek-chat"}));
    // A folder where root 0's profile file belongs makes that root's write fail.
    prefix.MakeFolder(ProfilePath(roots[0]));
    ExpectOneBox(Apply(L"sk-partial-ok"), OkText, L"Thành công", MB_ICONINFORMATION);
    // The failed root gets neither index nor state, yet root 1 and Claude Code are written and the
    // answer is a plain success.
    EXPECT_FALSE(PathExists(MetaPath(roots[0])));
    EXPECT_FALSE(PathExists(StatePath(roots[0])));
    EXPECT_EQ(ReadRawFile(StatePath(roots[1])), BuildStateDocument("sk-partial-ok"));
    EXPECT_EQ(ClaudeCodeToken(), "sk-partial-ok");
}

TEST_F(ApplyTest, EveryRootFailingLeavesClaudeCodeAlone) {
    FakeGateway gateway(200, ModelList({"deepseek-chat"}));
    // With both profile paths blocked, nothing of Claude Desktop is written, and Claude Code's
    // settings are never created.
    for (const WString& root : roots) prefix.MakeFolder(ProfilePath(root));
    ExpectOneBox(Apply(L"sk-nothing-written"), FailWriteText, L"Thất bại", MB_ICONERROR);
    EXPECT_FALSE(PathExists(settings));
    EXPECT_FALSE(g_state.configured);
}

// Claude Desktop's files are written before Claude Code's: when Claude
// Code's fail, the answer and the card say what was changed, and no state
// file marks the configuration as done, so the retry is a first Apply.
TEST_F(ApplyTest, AFailedClaudeCodeStepLeavesAHalfDoneConfigurationThatTheRetryFinishes) {
    FakeGateway gateway(200, ModelList({"deepseek-chat"}));
    // A file where Claude Code's folder belongs makes its settings write fail after Claude
    // Desktop's profile is written.
    prefix.MakeFile(claudeCode, "a file where the folder belongs");
    const WString storage = ExtensionStorage();
    ExpectOneBox(ApplyAsked(L"sk-code-fails", UiTextWith("q_move", L"VS Code")),
                 (WString(FailWriteText) + L"\n\n" + HalfDoneNote()).c_str(), L"Thất bại", MB_ICONERROR);
    EXPECT_TRUE(PathExists(storage + L"\\state.json")) << "a first Apply that failed keeps the editors' storage";
    EXPECT_EQ(ReadRawFile(ProfilePath(roots[0])), BuildGatewayProfileDocument("sk-code-fails"));
    EXPECT_FALSE(PathExists(StatePath(roots[0]))) << "the mark of a finished Apply";
    EXPECT_FALSE(g_state.configured);
    EXPECT_EQ(g_state.statusText, L"Chưa xong: bấm Áp dụng lại");
    EXPECT_EQ(g_state.keyLine, L"Key: sk-code-fails");
    EXPECT_TRUE(log.Lines(L"launched.txt").empty());

    // Once the blocking file is gone, the retry with the same key asks the move question again,
    // because no state file marked the first Apply done.
    DeleteFileW(claudeCode.c_str());
    ExpectOneBox(ApplyAsked(L"sk-code-fails", UiTextWith("q_move", L"VS Code")), (OkText + MovedNote(L"VS Code")).c_str(),
                 L"Thành công", MB_ICONINFORMATION);
    EXPECT_FALSE(PathExists(storage)) << "the retry is a first Apply";
    EXPECT_EQ(ReadRawFile(StatePath(roots[0])), BuildStateDocument("sk-code-fails"));
    EXPECT_TRUE(g_state.configured);
}

// An index held open by another program cannot select ours: that folder
// gets nothing, and the answer names the file; one too large to read is
// kept as a backup and replaced.
TEST_F(ApplyTest, AnIndexThatIsHeldOrTooLargeIsNeverCountedAsWritten) {
    FakeGateway gateway(200, ModelList({"deepseek-chat"}));
    // Root 0's index will be held open for writing. Root 1's is padded with MaxReadFileSize x
    // characters plus 26 bytes of JSON around them, 4194330 bytes, just over the read limit.
    const WString heldIndex = prefix.MakeFile(MetaPath(roots[0]), "{\"appliedId\": \"work\", \"entries\": []}");
    const Utf8String large = "{\"entries\": [], \"pad\": \"" + Utf8String(static_cast<size_t>(MaxReadFileSize), 'x') + "\"}";
    prefix.MakeFile(MetaPath(roots[1]), large);
    std::vector<SeenBox> boxes;
    {
        // This handle writes, while ReadDocument opens sharing with readers only, so its open
        // conflicts with this handle and reports Held.
        FileHandle writer(CreateFileW(heldIndex.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(writer.Valid());
        // The handle closes at the end of the block, after the Apply and before the checks read
        // the file.
        boxes = Apply(L"sk-held-index");
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Narrow(boxes[0].caption), Narrow(UiText("note_t"))) << "not a plain success";
    EXPECT_NE(boxes[0].text.find(UiTextWith("n_held", heldIndex)), WString::npos) << Narrow(boxes[0].text);
    EXPECT_NE(boxes[0].text.find(UiTextWith("n_desk_bak", MetaPath(roots[1]) + L".bak1")), WString::npos);
    // Root 0 gets no profile, since an index that cannot be changed could not select it.
    EXPECT_FALSE(PathExists(ProfilePath(roots[0]))) << "a profile that nothing selects";
    EXPECT_FALSE(PathExists(StatePath(roots[0])));
    EXPECT_EQ(ReadRawFile(MetaPath(roots[0])), "{\"appliedId\": \"work\", \"entries\": []}");
    // The too-large index is backed up whole and replaced, unlike the held one.
    EXPECT_EQ(ReadRawFile(MetaPath(roots[1]) + L".bak1"), large);
    EXPECT_EQ(ReadRawFile(MetaPath(roots[1])), BuildMetaDocument());
    EXPECT_EQ(ReadRawFile(StatePath(roots[1])), BuildStateDocument("sk-held-index"));
}

TEST_F(ApplyTest, GatewayRefusalsStopBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        const wchar_t* text;
    } cases[] = {
        {"denied", 401, ModelList({"deepseek-chat"}),
         L"Key sai, bị khoá hoặc đã hết hạn.\n\nKiểm tra key tại http://127.0.0.1:47613/check"},
        {"not DeepSeek", 200, ModelList({"claude-opus-5"}),
         L"Key này không phải key DeepSeek.\n\nKey Claude dùng Corvane; key DeepSeek mới dùng tool này."},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // A fresh gateway per case, with the given status and model list; it goes away at the end
        // of the pass.
        FakeGateway gateway(row.status, row.body);
        ExpectOneBox(Apply(L"sk-refused-key"), row.text, L"Thất bại", MB_ICONERROR);
        // Root 0 is never even created: refusals come before any write.
        EXPECT_FALSE(PathExists(roots[0]));
    }
}

// A streamed reply with the text OK, the answer of a test message that got through.
GatewayReply Answered() { return StreamedReply("OK"); }

// The answer says what each client's test message met. One that did not get
// through leaves the configuration written and says what to do; a gateway
// that cannot be reached at all stops nothing either.
TEST_F(ApplyTest, EachTestMessageIsToldWithWhatToDo) {
    // The second model of GatewayModelList, which the model-not-enabled case refuses.
    const std::string glm(GatewayModelList[1]);
    struct Case {
        const char* name;
        std::function<GatewayReply(const GatewayRequest&)> messages;  // empty: no gateway at all
        // Fragments each answer must contain, from per-client results to the advice text.
        std::vector<WString> named;
        // Only the case where every message is answered counts as through.
        bool through = false;
    } cases[] = {
        {"every message answered", [](const GatewayRequest&) { return Answered(); },
         {L"Tin nhắn thử:\nClaude Code · velm/deepseek-v4.1-flash: trả lời sau ",
          L"\nClaude Desktop · velm/deepseek-v4.1-flash: trả lời sau ",
          L"\nClaude Desktop · velm/glm-5.3-flash: trả lời sau "},
         true},
        {"no gateway at all", nullptr,
         {L"Claude Code · velm/deepseek-v4.1-flash: không kết nối được", UiText("pa_conn"), UiText("pf_unchecked")}},
        {"no balance", [](const GatewayRequest&) { return Reply(402, ErrorBody("billing_error", "Insufficient Balance")); },
         {L"Claude Desktop · velm/glm-5.3-flash: hết số dư", UiText("pa_bal")}},
        {"one model not enabled",
         [glm](const GatewayRequest& request) {
             // Only requests that name that model are refused.
             if (request.body.find(glm) == std::string::npos) return Answered();
             return Reply(400, ErrorBody("invalid_request_error", "model not enabled"));
         },
         {L"Claude Code · velm/deepseek-v4.1-flash: trả lời sau",
          L"Claude Desktop · velm/glm-5.3-flash: model chưa được bật cho key này",
          UiTextWith("pa_model", L"velm/glm-5.3-flash")}},
        {"Claude Code's header refused",
         [](const GatewayRequest& request) {
             // Requests carrying an Authorization header are refused and the rest are answered;
             // the expected text ties that header to Claude Code.
             return request.authorization.empty() ? Answered() : Reply(401, ErrorBody("authentication_error", "no"));
         },
         {L"Claude Code · velm/deepseek-v4.1-flash: header Authorization: Bearer bị từ chối",
          UiTextWith("pa_hdr", L"Claude Code", L"Authorization: Bearer")}},
        {"rate-limited",
         [](const GatewayRequest&) {
             GatewayReply limited = Reply(429, ErrorBody("rate_limit_error", "Too many requests"));
             // The retry-after value of 30 must reappear in the advice.
             limited.headers.emplace_back("retry-after", "30");
             return limited;
         },
         {L"bị giới hạn tần suất", UiTextWith("pa_rate", L"30")}},
        {"overloaded", [](const GatewayRequest&) { return Reply(529, ErrorBody("overloaded_error", "Overloaded")); },
         {L"gateway quá tải", UiText("pa_busy")}},
        {"a server error", [](const GatewayRequest&) { return Reply(500, ErrorBody("api_error", "Internal error")); },
         {L"lỗi máy chủ (HTTP 500)", UiText("pa_busy")}},
        {"anthropic-beta refused",
         [](const GatewayRequest&) {
             return Reply(400, ErrorBody("invalid_request_error", "Unexpected value for the `anthropic-beta` header"));
         },
         {L"header anthropic-beta bị từ chối", UiText("pa_beta")}},
        {"a portal's redirect",
         [](const GatewayRequest&) {
             GatewayReply redirect = Reply(302, "");
             // A 302 pointing elsewhere, which the proof reports without following.
             redirect.location = "http://127.0.0.1:1/login";
             return redirect;
         },
         {L"bị chuyển hướng (không đi theo)", UiText("pa_redir")}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The case with no messages function gets no gateway, so every request fails to connect.
        std::unique_ptr<FakeGateway> gateway;
        if (row.messages) {
            gateway = std::make_unique<FakeGateway>(
                [&row](const GatewayRequest& request) {
                    // The model list always answers, so the key passes the check and the cases
                    // differ only in their test messages.
                    return request.path == "/v1/models" ? Reply(200, ModelList({"velm/deepseek-v4.1-flash"}))
                                                        : row.messages(request);
                },
                GatewayPort());
        }
        const std::vector<SeenBox> boxes = Apply(L"sk-proof-key");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(Narrow(boxes[0].caption), row.through ? "Thành công" : "Đã ghi, nhưng tin nhắn thử chưa qua");
        EXPECT_EQ(boxes[0].icon, row.through ? UINT(MB_ICONINFORMATION) : UINT(MB_ICONWARNING));
        // The first row applies, the others update the key.
        EXPECT_TRUE(boxes[0].text.find(OkText) != WString::npos || boxes[0].text.find(UpdateText) != WString::npos)
            << "the configuration was written";
        if (!row.through) {
            // A result that did not get through puts the pf_bad_head text first in the answer.
            EXPECT_EQ(boxes[0].text.find(UiText("pf_bad_head")), 0u) << Narrow(boxes[0].text);
        }
        for (const WString& named : row.named) EXPECT_NE(boxes[0].text.find(named), WString::npos) << Narrow(named);
        // Whatever the messages met, the state is written.
        EXPECT_EQ(ReadRawFile(StatePath(roots[0])), BuildStateDocument("sk-proof-key"));
    }
}

// A network where only the Windows proxy knows the way to the gateway:
// Claude Code, which goes direct, is offered that proxy. No leaves its
// settings alone; Yes writes the proxy, proves again through it, and Reset
// takes it out.
TEST_F(ApplyTest, ClaudeCodeIsOfferedTheWindowsProxyThatAloneReachesTheGateway) {
    // The gateway listens five ports above the usual one, where clients aiming at the usual port
    // do not reach it directly.
    FakeGateway gateway(
        [](const GatewayRequest& request) {
            return request.path == "/v1/models" ? Reply(200, ModelList({"velm/deepseek-v4.1-flash"})) : Answered();
        },
        GatewayPort() + 5);
    FakeProxy proxy(GatewayPort() + 4);
    // The proxy sends what is meant for the usual gateway port on to the real one, so only
    // requests through it arrive.
    proxy.Reroute(GatewayPort(), GatewayPort() + 5);
    // Windows' proxy setting points at that proxy, with no bypass list, while windows lives.
    const ScopedWindowsProxy windows({proxy.Address(), "", ""});
    const WString offered = Utf8ToWide("http://" + proxy.Address());
    // No first, then Yes, on the same fixture, so the Yes pass updates the configuration the No
    // pass wrote.
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
        // Requests counted from here belong to this pass only.
        const size_t before = proxy.Requests().size();
        window.TypeKey(L"sk-proof-key");
        MessageBoxWatcher watcher({answer});
        RunApply(WindowDialog(), window.KeyFieldText());
        const std::vector<SeenBox> boxes = watcher.Boxes();
        // The proxy question comes first, then the answer.
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].text, UiTextWith("px_ask", offered));
        EXPECT_EQ(boxes[0].buttons, UINT(MB_YESNO));
        EXPECT_EQ(boxes[0].defaultButton, IDNO);
        const Json env = ParseJson(ReadRawFile(settings))["env"];
        size_t claudeCodeThroughProxy = 0;
        for (size_t i = before; i < proxy.Requests().size(); ++i) {
            // Counts requests through the proxy that carry Claude Code's bearer key; each
            // comparison adds 0 or 1.
            claudeCodeThroughProxy += proxy.Requests()[i].find("Bearer sk-proof-key") != std::string::npos;
        }
        if (answer == IDNO) {
            EXPECT_FALSE(env.contains("HTTPS_PROXY"));
            EXPECT_EQ(claudeCodeThroughProxy, 1u) << "the try through the proxy";
            EXPECT_EQ(Narrow(boxes[1].caption), "Đã ghi, nhưng tin nhắn thử chưa qua");
            EXPECT_NE(boxes[1].text.find(L"Claude Code · velm/deepseek-v4.1-flash: không kết nối được"), WString::npos);
            EXPECT_NE(boxes[1].text.find(UiTextWith("px_no", offered)), WString::npos) << Narrow(boxes[1].text);
        } else {
            EXPECT_EQ(env.value("HTTPS_PROXY", ""), Narrow(offered));
            EXPECT_EQ(claudeCodeThroughProxy, 2u) << "the try, then the proof with the proxy written";
            EXPECT_EQ(Narrow(boxes[1].caption), "Thành công");
            EXPECT_NE(boxes[1].text.find(L"Claude Code · velm/deepseek-v4.1-flash: trả lời sau"), WString::npos);
            EXPECT_NE(boxes[1].text.find(UiTextWith("px_set", offered)), WString::npos) << Narrow(boxes[1].text);
        }
    }
    // Reset, answered Yes, must take the proxy this Apply wrote out of Claude Code's env.
    MessageBoxWatcher watcher({IDYES});
    RunReset(WindowDialog());
    EXPECT_FALSE(ParseJson(ReadRawFile(settings)).value("env", Json::object()).contains("HTTPS_PROXY"));
}

// Where Windows itself goes direct to the gateway (its bypass list), it has
// no proxy to offer: Claude Code, stopped by a proxy of its own, is offered
// none, for a retry would go direct and claim a proxy nobody tried.
TEST_F(ApplyTest, NoProxyIsOfferedWhereWindowsBypassesItForTheGateway) {
    FakeGateway gateway(200, ModelList({"velm/deepseek-v4.1-flash"}));
    FakeProxy proxy(GatewayPort() + 4);
    // Windows' proxy bypasses the gateway host, and Claude Code's own settings already name
    // another proxy, which keeps its test message from getting through.
    const ScopedWindowsProxy windows({proxy.Address(), Utf8String(GatewayHost), ""});
    prefix.MakeFile(settings, "{\"env\": {\"HTTPS_PROXY\": \"http://127.0.0.1:1\"}}");
    window.TypeKey(L"sk-proof-key");
    MessageBoxWatcher watcher;
    RunApply(WindowDialog(), window.KeyFieldText());
    const std::vector<SeenBox> boxes = watcher.Boxes();
    ASSERT_EQ(boxes.size(), 1u) << "a question came";
    EXPECT_NE(boxes[0].text.find(L"Claude Code · velm/deepseek-v4.1-flash: không kết nối được"), WString::npos)
        << Narrow(boxes[0].text);
    // The key never passes through Windows' proxy, so no retry went that way.
    for (const std::string& request : proxy.Requests()) {
        EXPECT_EQ(request.find("Bearer sk-proof-key"), std::string::npos) << "the retry went through the proxy";
    }
}

// A Windows proxy that asks for a sign-in is named once, and not offered.
TEST_F(ApplyTest, AWindowsProxyThatAsksForASignInIsNotOffered) {
    FakeProxy proxy(GatewayPort() + 4, true);
    const ScopedWindowsProxy windows({proxy.Address(), "", ""});
    window.TypeKey(L"sk-proof-key");
    MessageBoxWatcher watcher;
    RunApply(WindowDialog(), window.KeyFieldText());
    const std::vector<SeenBox> boxes = watcher.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    const WString signIn = UiTextWith("pa_407", Utf8ToWide(proxy.Address()));
    const size_t named = boxes[0].text.find(signIn);
    ASSERT_NE(named, WString::npos) << Narrow(boxes[0].text);
    // A second search from just after the first match must find nothing.
    EXPECT_EQ(boxes[0].text.find(signIn, named + 1), WString::npos) << "named twice";
    // Nothing was offered, so no HTTPS_PROXY reaches Claude Code's env.
    EXPECT_FALSE(ParseJson(ReadRawFile(settings))["env"].contains("HTTPS_PROXY"));
}

TEST_F(ApplyTest, ScreeningChangesNothing) {
    struct Case {
        const char* name;
        const wchar_t* typed;
        const wchar_t* text;
    } cases[] = {
        {"empty", L" \t ", L"Vui lòng nhập API key."},
        {"seven characters", L"  abcdefg  ", L"Key không hợp lệ. Kiểm tra lại."},
        {"placeholder", L"sk-YOUR_API_KEY", L"Key không hợp lệ. Kiểm tra lại."},
        {"not sendable in a header", L"Khóa API: sk-12345678", L"Key không hợp lệ. Kiểm tra lại."},
    };
    // A known value set before screening; each refused key must leave it as it is.
    SetEnvironmentVariableW(L"TWK_APIKEY", L"unchanged");
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ExpectOneBox(Apply(row.typed), row.text, L"Thất bại", MB_ICONERROR);
        wchar_t value[32] = {};
        // 32 characters hold unchanged and its null with room to spare.
        GetEnvironmentVariableW(L"TWK_APIKEY", value, 32);
        EXPECT_STREQ(value, L"unchanged");
        EXPECT_FALSE(PathExists(roots[0]));
        EXPECT_FALSE(PathExists(settings));
    }
}

TEST_F(ApplyTest, EnglishBoxes) {
    // 0 selects English, so an empty key gets the English prompt.
    g_state.UiLanguage = 0;
    ExpectOneBox(Apply(L""), L"Please enter your API key.", L"Failed", MB_ICONERROR);
}

}  // namespace
