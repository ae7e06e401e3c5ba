// Apply and Reset in sequence through the engine's dialog, with no window:
// what each step says, what it shows while it runs, and what the machine
// holds after it.
#include "engine/apply_workflow.h"
#include "engine/claude_code_settings.h"
#include "engine/gateway_profile.h"
#include "engine/reset_workflow.h"
#include "engine/status.h"
#include "support/fake_gateway.h"
#include "support/json_document.h"
#include "support/scripted_dialog.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// Which workflow a Step runs: Apply passes the step's key to RunApply, Reset answers RunReset's
// one question.
enum class Action { Apply, Reset };

using Setup = std::function<void(PrefixFixture&, const WString& settings)>;

// Default Setup for a Step: the machine stays as the previous step left it.
void Nothing(PrefixFixture&, const WString&) {}

// Claude Code's settings with names that differ only in case, which it
// reads otherwise: Apply refuses them; and the same set right.
void Clash(PrefixFixture& prefix, const WString& settings) { prefix.MakeFile(settings, "{\"ENV\": {}, \"env\": {}}"); }
// Mended is what lets a retry after a Clash run to its end with the same key.
void Mended(PrefixFixture& prefix, const WString& settings) { prefix.MakeFile(settings, "{\"env\": {}}"); }

// Sequences fills each Step by position, so this field order is the order of every row's values;
// fields a row leaves out keep these defaults.
struct Step {
    Action action;
    // Apply: the typed key. Reset: empty.
    const wchar_t* key = L"";
    // Reset: the answer to its question.
    bool yes = true;
    // Apply: the user stops the wait for the gateway.
    BusyStep stopAt = BusyStep::None;
    // What it tells; nothing for a Reset the user declined.
    std::optional<AnswerKind> answer;
    // The busy steps the dialog was shown, in order; empty when a key is refused before the
    // gateway is asked or when a Reset is declined.
    std::vector<BusyStep> steps;
    // The key the machine holds after it; empty for none.
    const wchar_t* stored = L"";
    // Whether the Apply that wrote it got to its end.
    bool finished = true;
    // What changes on the machine before the step.
    Setup before = Nothing;
};

// One FakeGateway serves gateway for every step of a sequence, so the reply cannot change between
// steps.
struct Sequence {
    const char* name;
    GatewayReply gateway;
    std::vector<Step> steps;
};

// Checked ends at the gateway check, Written goes on to writing, and Removed is what a Reset that
// goes ahead shows.
const std::vector<BusyStep> Checked = {BusyStep::CheckingKey};
const std::vector<BusyStep> Written = {BusyStep::CheckingKey, BusyStep::Writing};
const std::vector<BusyStep> Removed = {BusyStep::Removing};

// A 200 reply listing one DeepSeek model, the reply that lets the key check pass in these
// sequences.
GatewayReply Models() { return Reply(200, ModelList({"velm/deepseek-v4.1-flash"})); }

// The 4000 ms delay is longer than the 3000 ms bound the test puts on a stopped step, so a pass
// shows that the stop ended the wait, not the reply.
GatewayReply Slow() {
    GatewayReply reply = Models();
    reply.delayMs = 4000;
    return reply;
}

// Reading the rows: the update's key is typed with spaces around it and stored trimmed; a Clash
// makes Apply write and store the key yet end unfinished with ClaudeCodeRefused, after which Reset
// still removes the key but answers ResetRefused; a retry after a refused first Apply is again a
// first Apply, and one after a refused update is again an update.
const Sequence Sequences[] = {
    {"first Apply, an update, then Reset", Models(),
     {{Action::Apply, L"sk-seq-first-0001", true, BusyStep::None, AnswerKind::Applied, Written, L"sk-seq-first-0001"},
      {Action::Apply, L" sk-seq-second-0002 ", true, BusyStep::None, AnswerKind::KeyUpdated, Written,
       L"sk-seq-second-0002"},
      {Action::Reset, L"", true, BusyStep::None, AnswerKind::ResetDone, Removed, L""}}},
    {"a declined Reset changes nothing", Models(),
     {{Action::Apply, L"sk-seq-kept-0001", true, BusyStep::None, AnswerKind::Applied, Written, L"sk-seq-kept-0001"},
      {Action::Reset, L"", false, BusyStep::None, std::nullopt, {}, L"sk-seq-kept-0001"}}},
    {"keys refused before the gateway is asked", Models(),
     {{Action::Apply, L" \t ", true, BusyStep::None, AnswerKind::KeyEmpty, {}, L""},
      {Action::Apply, L"short", true, BusyStep::None, AnswerKind::KeyMalformed, {}, L""},
      {Action::Apply, L"sk-YOUR_API_KEY", true, BusyStep::None, AnswerKind::KeyMalformed, {}, L""}}},
    {"the gateway refuses the key", Reply(401, ModelList({"velm/deepseek-v4.1-flash"})),
     {{Action::Apply, L"sk-seq-refused-01", true, BusyStep::None, AnswerKind::KeyDenied, Checked, L""}}},
    {"the gateway serves no DeepSeek model", Reply(200, ModelList({"claude-opus-5"})),
     {{Action::Apply, L"sk-seq-claude-01", true, BusyStep::None, AnswerKind::KeyNotDeepSeek, Checked, L""}}},
    {"the user stops the wait", Slow(),
     {{Action::Apply, L"sk-seq-stopped-01", true, BusyStep::CheckingKey, AnswerKind::Stopped, Checked, L""}}},
    {"a first Apply refused by Claude Code, then Reset", Models(),
     {{Action::Apply, L"sk-seq-clash-0001", true, BusyStep::None, AnswerKind::ClaudeCodeRefused, Written,
       L"sk-seq-clash-0001", false, Clash},
      {Action::Reset, L"", true, BusyStep::None, AnswerKind::ResetRefused, Removed, L""}}},
    {"a first Apply refused by Claude Code, then the retry is a first Apply", Models(),
     {{Action::Apply, L"sk-seq-retry-0001", true, BusyStep::None, AnswerKind::ClaudeCodeRefused, Written,
       L"sk-seq-retry-0001", false, Clash},
      {Action::Apply, L"sk-seq-retry-0001", true, BusyStep::None, AnswerKind::Applied, Written, L"sk-seq-retry-0001",
       true, Mended}}},
    {"an update refused by Claude Code, then the retry is an update", Models(),
     {{Action::Apply, L"sk-seq-before-01", true, BusyStep::None, AnswerKind::Applied, Written, L"sk-seq-before-01"},
      {Action::Apply, L"sk-seq-after-002", true, BusyStep::None, AnswerKind::ClaudeCodeRefused, Written,
       L"sk-seq-after-002", false, Clash},
      {Action::Apply, L"sk-seq-after-002", true, BusyStep::None, AnswerKind::KeyUpdated, Written, L"sk-seq-after-002",
       true, Mended}}},
    {"Reset on a machine never configured", Models(),
     {{Action::Reset, L"", true, BusyStep::None, AnswerKind::ResetDone, Removed, L""}}},
};

// Each sequence gets a fresh prefix; settings is the Claude Code settings file that Clash and
// Mended rewrite.
class WorkflowSequenceTest : public ::testing::TestWithParam<Sequence> {
protected:
    PrefixFixture prefix;
    HelperLog log{prefix};
    WString settings = prefix.Track(prefix.profile + L"\\.claude") + L"\\settings.json";

    // Done once per test, before any step of the sequence runs.
    WorkflowSequenceTest() { prefix.TrackApplyWrites(); }
};

TEST_P(WorkflowSequenceTest, EachStepTellsOneAnswerAndLeavesTheMachineAsItSays) {
    const Sequence& sequence = GetParam();
    // The fake gateway stays up for the whole sequence, so every step's check meets the same
    // reply.
    FakeGateway gateway(sequence.gateway);
    int number = 0;
    for (const Step& step : sequence.steps) {
        SCOPED_TRACE("step " + std::to_string(++number));
        // The step's Setup runs before its dialog is made, changing the machine as the row says.
        step.before(prefix, settings);
        // The dialog gets the step's answer to Reset's question and the busy step at which the
        // user stops the wait.
        ScriptedDialog dialog({step.yes}, step.stopAt);
        // Start time for the bound on how long a stopped Apply may take.
        const ULONGLONG start = GetTickCount64();
        if (step.action == Action::Apply) {
            RunApply(dialog, step.key);
        } else {
            RunReset(dialog);
            // A Reset asks exactly one question, whether it is then declined or not.
            ASSERT_EQ(dialog.asked.size(), 1u);
        }
        // A step either tells exactly one answer of the expected kind or, for a declined Reset,
        // tells nothing.
        if (step.answer) {
            ASSERT_EQ(dialog.told.size(), 1u);
            EXPECT_EQ(dialog.told[0].kind, *step.answer);
        } else {
            EXPECT_TRUE(dialog.told.empty());
        }
        EXPECT_EQ(dialog.steps, step.steps);
        // The key is read back from the machine, so a refused key must leave what was stored
        // before it.
        EXPECT_EQ(FindSavedKey(), step.stored);
        if (step.stopAt != BusyStep::None) {
            // Measured against Slow's 4000 ms delay: a stop that was not heard would wait out the
            // whole reply.
            EXPECT_LT(GetTickCount64() - start, 3000u) << "the stop was not heard";
        }
        // Only steps that reported a status are checked; the last one must name the stored key and
        // be complete only for a finished Apply with a key, so a Clash step reports incomplete and
        // so does any Reset that removed the key.
        if (!dialog.statuses.empty()) {
            EXPECT_EQ(dialog.statuses.back().savedKey, step.stored);
            EXPECT_EQ(dialog.statuses.back().complete, step.finished && *step.stored != L'\0');
        }
    }
}

// Apply and Reset need no PowerShell, and leave nothing in the temporary
// folder: a prefix without powershell.exe does them whole.
TEST(WithoutPowerShell, ApplyAndResetAreDoneWhole) {
    PrefixFixture prefix;
    prefix.TrackApplyWrites();
    const WString settings = prefix.Track(prefix.profile + L"\\.claude") + L"\\settings.json";
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    const WString powershell = WString(system) + L"\\WindowsPowerShell\\v1.0\\powershell.exe";
    const WString parked = powershell + L".parked";
    // powershell.exe is moved aside only when the prefix has one, so the rest of the test runs the
    // same either way.
    if (PathExists(powershell)) {
        ASSERT_TRUE(MoveFileW(powershell.c_str(), parked.c_str()));
    }
    // The temporary folder's listing before the workflows, compared with the listing after them at
    // the end.
    const std::vector<WString> temporary = FindFileNames(prefix.temp + L"\\*");
    FakeGateway gateway(Models());

    ScriptedDialog apply({}, BusyStep::None);
    RunApply(apply, L"sk-no-powershell-01");
    ScriptedDialog reset({true}, BusyStep::None);
    // Taken between the two runs because the Reset takes the key and the token away again.
    const WString stored = FindSavedKey();
    const Utf8String written = ReadRawFile(settings);
    RunReset(reset);

    // Put back before any ASSERT can end the test early, so a failing check never leaves the
    // prefix without powershell.exe.
    if (PathExists(parked)) MoveFileW(parked.c_str(), powershell.c_str());
    ASSERT_EQ(apply.told.size(), 1u);
    EXPECT_EQ(apply.told[0].kind, AnswerKind::Applied);
    EXPECT_TRUE(AllAnswered(apply.told[0].proof));
    EXPECT_EQ(stored, L"sk-no-powershell-01");
    // Matched as literal text with a space after the colon, so the written file's layout is
    // checked as well as the value.
    EXPECT_NE(written.find("\"ANTHROPIC_AUTH_TOKEN\": \"sk-no-powershell-01\""), Utf8String::npos) << written;
    ASSERT_EQ(reset.told.size(), 1u);
    EXPECT_EQ(reset.told[0].kind, AnswerKind::ResetDone);
    EXPECT_EQ(FindSavedKey(), L"");
    EXPECT_EQ(FindFileNames(prefix.temp + L"\\*"), temporary) << "something was left in the temporary folder";
}

// A half-done Apply leaves ours selected in Claude Desktop's index and no
// state file: the profile the user had selected still comes back on Reset.
TEST(HalfDoneApply, TheUsersProfileIsSelectedAgainAfterAGoodApplyAndReset) {
    PrefixFixture prefix;
    prefix.TrackApplyWrites();
    const WString settings = prefix.Track(prefix.profile + L"\\.claude") + L"\\settings.json";
    const WString classic = prefix.local + L"\\Claude-3p";
    // The user's own profile mine exists and is the selected entry in the index before any Apply.
    prefix.MakeFile(classic + L"\\configLibrary\\mine.json", "{}");
    prefix.MakeFile(MetaPath(classic), "{\"appliedId\": \"mine\", \"entries\": [{\"id\": \"mine\"}]}");
    FakeGateway gateway(Models());
    // With the settings clashing, this first Apply ends refused, and the ASSERT below proves it
    // stopped before the state file was written.
    Clash(prefix, settings);
    ScriptedDialog halfDone({}, BusyStep::None);
    RunApply(halfDone, L"sk-half-done-0001");
    ASSERT_EQ(halfDone.told.size(), 1u);
    ASSERT_EQ(halfDone.told[0].kind, AnswerKind::ClaudeCodeRefused);
    ASSERT_FALSE(PathExists(StatePath(classic))) << "not half done";

    // Mending the settings lets the second Apply run to its end with the same key.
    Mended(prefix, settings);
    ScriptedDialog good({}, BusyStep::None);
    RunApply(good, L"sk-half-done-0001");
    ScriptedDialog reset({true}, BusyStep::None);
    RunReset(reset);
    ASSERT_EQ(reset.told.size(), 1u);
    EXPECT_EQ(reset.told[0].kind, AnswerKind::ResetDone);
    // After both Applies and the Reset, mine must be the selected entry again.
    EXPECT_EQ(ParseJson(ReadRawFile(MetaPath(classic))).value("appliedId", ""), "mine") << ReadRawFile(MetaPath(classic));
}

// A write stopped before its swap (a crash, a logoff) leaves its new file,
// key and all, beside the file it was for: the next Apply or Reset takes it
// away, and only files of that exact form.
TEST(StaleSwapFiles, TheNextApplyOrResetRemovesThem) {
    PrefixFixture prefix;
    prefix.TrackApplyWrites();
    const WString settings = prefix.Track(prefix.profile + L"\\.claude") + L"\\settings.json";
    const WString classic = prefix.local + L"\\Claude-3p";
    FakeGateway gateway(Models());
    // The exact form taken away: .twk-, thirty-two lowercase hexadecimal characters, then .tmp,
    // appended to the full name of the file it was for.
    const WString name = L".twk-0123456789abcdef0123456789abcdef.tmp";
    // Each pass makes the stale files again, so Apply and Reset are each shown to remove them on
    // their own.
    for (const Action action : {Action::Apply, Action::Reset}) {
        SCOPED_TRACE(action == Action::Apply ? "Apply" : "Reset");
        // One stale file beside each of three targets: Claude Code's settings, .claude.json in the
        // profile folder, and the classic root's profile file.
        const std::vector<WString> stale = {settings + name, prefix.profile + L"\\.claude.json" + name,
                                            ProfilePath(classic) + name};
        for (const WString& path : stale) prefix.MakeFile(path, "{\"env\": {\"ANTHROPIC_AUTH_TOKEN\": \"sk-stopped\"}}");
        // Same prefix and suffix but not the exact form, so it must survive both passes.
        const WString notOurs = prefix.MakeFile(settings + L".twk-notours.tmp", "{}");
        ScriptedDialog dialog({true}, BusyStep::None);
        if (action == Action::Apply) {
            RunApply(dialog, L"sk-after-a-stop-01");
        } else {
            RunReset(dialog);
        }
        for (const WString& path : stale) EXPECT_FALSE(PathExists(path)) << Narrow(path);
        EXPECT_TRUE(PathExists(notOurs)) << "a file of another form is not ours to delete";
    }
}

TEST(StaleSwapFiles, OneThatCannotBeDeletedKeepsResetFromSayingDone) {
    PrefixFixture prefix;
    prefix.TrackApplyWrites();
    const WString settings = prefix.Track(prefix.profile + L"\\.claude") + L"\\settings.json";
    const WString stale = prefix.MakeFile(settings + L".twk-0123456789abcdef0123456789abcdef.tmp",
                                          "{\"env\": {\"ANTHROPIC_AUTH_TOKEN\": \"sk-stopped\"}}");
    // Opened with no sharing, so the stale file cannot be deleted while it is held and Reset has
    // to report values left.
    FileHandle held(CreateFileW(stale.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held.Valid());
    ScriptedDialog dialog({true}, BusyStep::None);
    RunReset(dialog);
    ASSERT_EQ(dialog.told.size(), 1u);
    EXPECT_EQ(dialog.told[0].kind, AnswerKind::ResetValuesLeft);
}

// gtest parameter names may hold only letters, digits and underscores, so every other character of
// the row name is dropped: "a declined Reset changes nothing" becomes
// "adeclinedResetchangesnothing".
INSTANTIATE_TEST_SUITE_P(Sequences, WorkflowSequenceTest, ::testing::ValuesIn(Sequences),
                         [](const ::testing::TestParamInfo<Sequence>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c) {
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             }
                             return name;
                         });

}  // namespace
