/*
 * Tests ApplyClaudeCodeSettings and CleanClaudeCodeSettings against a settings file and a state
 * file in the test prefix's profile. Apply is expected to merge a fixed set of env entries into
 * the settings while keeping every other byte the user wrote, back up what it cannot carry over as
 * .bakN, refuse documents whose names repeat or differ only in case, and strip the stored API key
 * entries from the state file. A record file keeps the user's originals so that Clean can give
 * them back. ApplyResetSequenceTest replays Step lists through Run and checks after every step
 * that no test key reached the record.
 */
#include "engine/claude_code_settings.h"

#include "engine/gateway_profile.h"
#include "host/handles.h"
#include "support/json_document.h"
#include "support/test_support.h"
#include "support/wine_unix.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// The exact member order Apply writes into a fresh env; tests compare MemberNames against it in
// order.
const std::vector<std::string> GatewayKeys = {
    "ANTHROPIC_BASE_URL",
    "ANTHROPIC_AUTH_TOKEN",
    "ANTHROPIC_MODEL",
    "ANTHROPIC_DEFAULT_OPUS_MODEL",
    "ANTHROPIC_DEFAULT_SONNET_MODEL",
    "ANTHROPIC_DEFAULT_HAIKU_MODEL",
    "ANTHROPIC_SMALL_FAST_MODEL",
    "CLAUDE_CODE_ENABLE_GATEWAY_MODEL_DISCOVERY",
    "CLAUDE_CODE_USE_GATEWAY",
    "CLAUDE_CODE_DISABLE_REFUSAL_FALLBACK",
    "API_TIMEOUT_MS",
    "CLAUDE_CODE_MAX_CONTEXT_TOKENS",
};

// All paths are built from prefix.profile, the same profile Apply resolves, so these paths name
// what it writes.
class ClaudeCodeSettingsTest : public ::testing::Test {
protected:
    PrefixFixture prefix;
    WString folder = prefix.Track(prefix.profile + L"\\.claude");
    WString settings = folder + L"\\settings.json";
    WString state = prefix.Track(prefix.profile + L"\\.claude.json");

    Json Parsed(const WString& path) { return ParseJson(ReadRawFile(path)); }

    // Keeps only the outcome of the result; tests that need the backup names or storedKeyLeft call
    // ApplyClaudeCodeSettings directly.
    static ClaudeCodeWrite Write(const WString& key, bool clearExtensionStorage = false) {
        return ApplyClaudeCodeSettings(key, clearExtensionStorage).outcome;
    }

    // When env is missing the EXPECT records a failure and a null Json is returned, so the
    // caller's own checks can still run.
    Json Env() {
        const Json doc = Parsed(settings);
        EXPECT_TRUE(doc.contains("env")) << doc.dump();
        return doc.contains("env") ? doc["env"] : Json();
    }

    // Checks each value of ours is a string, even numbers such as API_TIMEOUT_MS, and that no
    // ANTHROPIC_API_KEY is left: Apply must remove one the user had, as the old value in
    // KeepsEverythingItDoesNotName.
    void ExpectGatewayKeys(const Json& env, const std::string& key) {
        const std::string model(GatewayModelId);
        const std::map<std::string, std::string> expected = {
            {"ANTHROPIC_BASE_URL", std::string(GatewayBaseUrl)},
            {"ANTHROPIC_AUTH_TOKEN", key},
            {"ANTHROPIC_MODEL", model},
            {"ANTHROPIC_DEFAULT_OPUS_MODEL", model},
            {"ANTHROPIC_DEFAULT_SONNET_MODEL", model},
            {"ANTHROPIC_DEFAULT_HAIKU_MODEL", model},
            {"ANTHROPIC_SMALL_FAST_MODEL", model},
            {"CLAUDE_CODE_ENABLE_GATEWAY_MODEL_DISCOVERY", "1"},
            {"CLAUDE_CODE_USE_GATEWAY", "1"},
            {"CLAUDE_CODE_DISABLE_REFUSAL_FALLBACK", "1"},
            {"API_TIMEOUT_MS", "600000"},
            // DeepSeek's published window, where the gateway reports none.
            {"CLAUDE_CODE_MAX_CONTEXT_TOKENS", "1000000"},
        };
        for (const auto& [name, value] : expected) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(env.contains(name));
            EXPECT_TRUE(env[name].is_string());
            EXPECT_EQ(StringMember(env, name), value);
        }
        EXPECT_FALSE(env.contains("ANTHROPIC_API_KEY"));
    }
};

TEST_F(ClaudeCodeSettingsTest, CreatesTheFolderAndAnEnvOnlyDocument) {
    ASSERT_EQ(ClaudeCodeWrite::Written, Write(L"sk-first-key"));
    const Json doc = Parsed(settings);
    // A settings file Apply creates holds env and nothing else, and starts without a byte-order
    // mark.
    EXPECT_EQ(MemberNames(doc), std::vector<std::string>{"env"});
    EXPECT_EQ(MemberNames(Env()), GatewayKeys);
    ExpectGatewayKeys(Env(), "sk-first-key");
    EXPECT_NE(ReadRawFile(settings).substr(0, 3), "\xEF\xBB\xBF");
}

TEST_F(ClaudeCodeSettingsTest, KeepsEverythingItDoesNotName) {
    // The input has a byte-order mark, non-ASCII text and nested permissions; the user's
    // ANTHROPIC_MODEL of x is one of ours and is overwritten, their API key removed.
    prefix.MakeFile(settings,
                    "\xEF\xBB\xBF{\"theme\": \"tối\", \"permissions\": {\"allow\": [\"Bash(ls:*)\"]},\n"
                    " \"env\": {\"EDITOR\": \"vim\", \"ANTHROPIC_API_KEY\": \"old\", \"ANTHROPIC_MODEL\": \"x\"}}");
    ASSERT_EQ(ClaudeCodeWrite::Written, Write(L"khoá-mới-123"));

    const Json doc = Parsed(settings);
    EXPECT_EQ(StringMember(doc, "theme"), "tối");
    EXPECT_EQ(doc["permissions"]["allow"], Json::array({"Bash(ls:*)"}));
    EXPECT_EQ(StringMember(Env(), "EDITOR"), "vim");
    ExpectGatewayKeys(Env(), "khoá-mới-123");
}

TEST_F(ClaudeCodeSettingsTest, NullEnvBecomesAnObject) {
    // A null env counts as absent: it is replaced by an object of ours, with the sibling model
    // member kept.
    prefix.MakeFile(settings, "{\"env\": null, \"model\": \"opus\"}");
    ASSERT_EQ(ClaudeCodeWrite::Written, Write(L"sk-null-env"));
    ExpectGatewayKeys(Env(), "sk-null-env");
    EXPECT_EQ(StringMember(Parsed(settings), "model"), "opus");
}

TEST_F(ClaudeCodeSettingsTest, SecondWriteChangesOnlyTheToken) {
    ASSERT_EQ(ClaudeCodeWrite::Written, Write(L"sk-key-number-one"));
    const Utf8String first = ReadRawFile(settings);
    ASSERT_EQ(ClaudeCodeWrite::Written, Write(L"sk-key-number-two"));
    Utf8String second = ReadRawFile(settings);
    ExpectGatewayKeys(Env(), "sk-key-number-two");
    // Both keys are 17 characters, so swapping the new one back yields a string of equal length;
    // equality with the first file shows the second Apply moved no other byte.
    second.replace(second.find("sk-key-number-two"), 17, "sk-key-number-one");
    EXPECT_EQ(second, first);
}

// Wraps 1 in the given number of objects: Nested(2) is {"a": {"a": 1}}. The test adds one more
// level around it with its deep member.
std::string Nested(int objects) {
    std::string json = "1";
    for (int i = 0; i < objects; ++i) json = "{\"a\": " + json + "}";
    return json;
}

// Each row holds bytes Apply cannot carry over; it must still write our env, keep the old bytes as
// the next backup and leave env as the only member.
TEST_F(ClaudeCodeSettingsTest, WhatCannotBeCarriedOverIsBackedUpNotLost) {
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"half-edited", "{ \"env\": { \"EDITOR\": \"vim\", } // half-edited"},
        {"Windows code page, not UTF-8", "{\"theme\": \"t\xF4i\", \"env\": {}}"},
        {"array of objects", "[{\"env\": {\"EDITOR\": \"vim\"}}]"},
        {"empty array", "[]"},
        {"number array", "[1, 2]"},
        {"string", "\"just text\""},
        {"null", "null"},
        {"deeper than can be written back", "{\"deep\": " + Nested(101) + "}"},
        // What Claude Code refuses as a whole, or reads with another meaning.
        {"a comment", "{\"env\": {}} // mine"},
        {"a block comment", "{/* mine */ \"env\": {}}"},
        {"a trailing comma", "{\"env\": {\"EDITOR\": \"vim\",}}"},
        {"NaN", "{\"zoom\": NaN, \"env\": {}}"},
        {"a number beyond a double", "{\"limit\": 1e400, \"env\": {}}"},
        {"a lone surrogate", "{\"note\": \"\\ud83d alone\", \"env\": {}}"},
        {"a raw tab in a string", "{\"note\": \"a\tb\", \"env\": {}}"},
        {"UTF-16 without a byte-order mark", std::string("{\0\"\0e\0n\0v\0\"\0:\0{\0}\0}\0", 18)},
    };
    // The folder is not cleared between rows, so backups accumulate: the first row's file is
    // .bak1, the second's .bak2, and the number that follows must not exist yet.
    int backups = 0;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        prefix.MakeFile(settings, row.bytes);
        const ClaudeCodeWriteResult result = ApplyClaudeCodeSettings(L"sk-after-unreadable", false);
        ASSERT_EQ(ClaudeCodeWrite::Written, result.outcome);
        ++backups;
        EXPECT_EQ(Narrow(result.settingsBackup), Narrow(settings + L".bak" + std::to_wstring(backups))) << "named";
        EXPECT_EQ(ReadRawFile(settings + L".bak" + std::to_wstring(backups)), row.bytes);
        EXPECT_FALSE(PathExists(settings + L".bak" + std::to_wstring(backups + 1)));
        EXPECT_EQ(MemberNames(Parsed(settings)), std::vector<std::string>{"env"});
        ExpectGatewayKeys(Env(), "sk-after-unreadable");
    }
}

TEST_F(ClaudeCodeSettingsTest, PlainJsonOfEveryKindIsCarriedOver) {
    const std::string kept = "{\"n\": -0.5e-3, \"big\": 9223372036854775807, \"huge\": 123456789012345678901, "
                             "\"pair\": \"\\ud83d\\ude00\", "
                             "\"escaped\": \"a\\n\\\"b\\\\\", \"yes\": true, \"no\": false, \"none\": null, "
                             "\"list\": [1, [2], {}], \"url\": \"https://x.example/a?b=1\"}";
    // The same object with an empty env added before the closing brace, so only Apply's env
    // differs from kept.
    prefix.MakeFile(settings, kept.substr(0, kept.size() - 1) + ", \"env\": {}}");
    ASSERT_EQ(ClaudeCodeWrite::Written, Write(L"sk-plain"));
    EXPECT_FALSE(PathExists(settings + L".bak1"));
    Json written = Parsed(settings);
    // With env erased the rest must equal kept as parsed values: numbers past 64 bits, surrogate
    // pairs, escapes and nested lists all survive, and no .bak1 is made.
    written.erase("env");
    EXPECT_EQ(written, ParseJson(kept));
}

// Every byte the user wrote stays: Apply changes only our members inside
// env, and Reset gives the very bytes back.
TEST_F(ClaudeCodeSettingsTest, WhatTheUserWroteKeepsItsBytesThroughApplyAndReset) {
    struct Case {
        const char* name;
        std::string bytes;
        // The tabs and CRLF row shows where ours go: after the user's last env member, with that
        // member's indent and line ending.
        std::vector<std::string> kept;  // texts that must stand in the file after Apply
    } cases[] = {
        {"tabs and CRLF", "{\r\n\t\"theme\": \"dark\",\r\n\t\"env\": {\r\n\t\t\"EDITOR\": \"vim\"\r\n\t}\r\n}\r\n",
         {"{\r\n\t\"theme\": \"dark\",\r\n\t\"env\": {\r\n\t\t\"EDITOR\": \"vim\",\r\n\t\t\"ANTHROPIC_BASE_URL\""}},
        {"numbers as written", "{\"zoom\": 1.50, \"id\": 123456789012345678901, \"env\": {\"LIMIT\": 1.50, "
                               "\"BIG\": 123456789012345678901}}",
         {"\"zoom\": 1.50, \"id\": 123456789012345678901,", "\"LIMIT\": 1.50, \"BIG\": 123456789012345678901"}},
        {"escapes as written", "{\"name\": \"caf\\u00e9\", \"html\": \"<b>&'\", \"env\": {\"GREETING\": "
                               "\"caf\\u00e9 <b>&'\"}}",
         {"\"name\": \"caf\\u00e9\", \"html\": \"<b>&'\",", "\"GREETING\": \"caf\\u00e9 <b>&'\""}},
        {"a byte-order mark", "\xEF\xBB\xBF{\n  \"env\": {\n    \"EDITOR\": \"vim\"\n  }\n}\n", {"\xEF\xBB\xBF{\n  \"env\": {\n"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row starts without the folder, so no record or backup from the row before counts.
        RemoveTree(folder);
        prefix.MakeFile(settings, row.bytes);
        ASSERT_EQ(Write(L"sk-bytes-kept"), ClaudeCodeWrite::Written);
        const std::string written = ReadRawFile(settings);
        for (const std::string& text : row.kept) EXPECT_NE(written.find(text), std::string::npos) << text << "\n" << written;
        ExpectGatewayKeys(Env(), "sk-bytes-kept");
        EXPECT_EQ(CleanClaudeCodeSettings(), ClaudeCodeClean::Clean);
        // Clean must give back the user's very bytes, not an equal document.
        EXPECT_EQ(ReadRawFile(settings), row.bytes);
    }
}

TEST_F(ClaudeCodeSettingsTest, DocumentsAtTheDepthLimitAreCarriedOverWhole) {
    // One level shallower than the deepest row of the backup test: this one must be carried over
    // whole, with no backup.
    const std::string deep = "{\"deep\": " + Nested(100) + "}";
    prefix.MakeFile(settings, deep);
    ASSERT_EQ(ClaudeCodeWrite::Written, Write(L"sk-deep-but-whole"));
    EXPECT_FALSE(PathExists(settings + L".bak1"));
    Json expected = ParseJson(deep);
    Json written = Parsed(settings);
    written.erase("env");
    EXPECT_EQ(written, expected);
}

TEST_F(ClaudeCodeSettingsTest, EnvThatIsNotAnObjectIsReplacedAfterABackup) {
    // A string, a number, a bool and an array: each non-object env must be backed up as .bak1 and
    // replaced by ours alone, with model and theme kept.
    for (const std::string env : {"\"text\"", "42", "true", "[\"ANTHROPIC_MODEL=x\"]"}) {
        SCOPED_TRACE(env);
        RemoveTree(folder);
        const std::string original = "{\"model\": \"opus\", \"env\": " + env + ", \"theme\": \"dark\"}";
        prefix.MakeFile(settings, original);
        ASSERT_EQ(ClaudeCodeWrite::Written, Write(L"sk-env-replaced"));
        EXPECT_EQ(ReadRawFile(settings + L".bak1"), original);
        EXPECT_EQ(StringMember(Parsed(settings), "model"), "opus");
        EXPECT_EQ(StringMember(Parsed(settings), "theme"), "dark");
        EXPECT_EQ(MemberNames(Env()), GatewayKeys);
        ExpectGatewayKeys(Env(), "sk-env-replaced");
    }
}

// Names that repeat or differ only in case, at any depth and inside env too, make Apply refuse:
// the bytes stay and the folder holds nothing but settings.json.
TEST_F(ClaudeCodeSettingsTest, NamesThatRepeatOrDifferInCaseLeaveTheFileAsItIs) {
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"env in capitals", "{\"ENV\": {\"EDITOR\": \"vim\"}}"},
        {"env and Env", "{\"env\": {}, \"Env\": {}}"},
        {"hooks and Hooks", "{\"hooks\": {\"a\": 1}, \"Hooks\": {\"b\": 2}, \"env\": {}}"},
        {"env twice", "{\"env\": {\"ANTHROPIC_AUTH_TOKEN\": \"OLD\"}, \"env\": {}}"},
        {"deep inside", "{\"permissions\": {\"allow\": [{\"tool\": 1, \"Tool\": 2}]}}"},
        {"inside env", "{\"env\": {\"EDITOR\": \"vim\", \"editor\": \"nano\"}}"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        RemoveTree(folder);
        prefix.MakeFile(settings, row.bytes);
        EXPECT_EQ(Write(L"sk-ambiguous"), ClaudeCodeWrite::Refused);
        EXPECT_EQ(ReadRawFile(settings), row.bytes);
        EXPECT_EQ(FindFileNames(folder + L"\\*"), std::vector<WString>{L"settings.json"}) << "no backup, no record";
    }
}

// One step of a sequence: Apply with a key, an edit by hand, or Reset,
// with what it must answer.
struct Step {
    // Apply and FailedApply run Apply; SetByHand and RemoveByHand edit env; Holds checks env;
    // WriteSettings and WriteRecord put bytes in place; Lock and Unlock run chattr; Reset runs
    // Clean.
    enum Kind { Apply, FailedApply, SetByHand, RemoveByHand, Holds, WriteSettings, WriteRecord, Lock, Unlock, Reset } kind;
    std::string text;   // the key, the env name, or the file's bytes
    std::string value;  // what a hand edit sets, the proxy Apply takes, what env holds
    // Only Reset steps use this: the answer Clean must give.
    ClaudeCodeClean reset = ClaudeCodeClean::Clean;
    // Only Apply steps use this: whether Apply must report that it set a broken record aside.
    bool recordSetAside = false;
};
// recordSetAside is true where a broken record stands before this Apply.
Step ApplyKey(const std::string& key, bool recordSetAside = false) {
    return {Step::Apply, key, "", ClaudeCodeClean::Clean, recordSetAside};
}
// An Apply after the user took a proxy for Claude Code.
Step ApplyWithProxy(const std::string& key, const std::string& proxy) { return {Step::Apply, key, proxy}; }
// env holds name with value at this point.
Step Holds(const std::string& name, const std::string& value) { return {Step::Holds, name, value}; }
// An Apply whose replace of the settings fails, as when they are locked.
Step FailedApply(const std::string& key) { return {Step::FailedApply, key, ""}; }
// The settings made so that no program can replace them, and free again.
Step Lock() { return {Step::Lock, "+i", ""}; }
// Lock and Unlock carry their chattr flag in text, which Run hands straight to chattr.
Step Unlock() { return {Step::Unlock, "-i", ""}; }
Step SetByHand(const std::string& name, const std::string& value) { return {Step::SetByHand, name, value}; }
Step RemoveByHand(const std::string& name) { return {Step::RemoveByHand, name, ""}; }
// Run also stores these bytes in lastBytes, for sequences whose settings must end exactly as
// written.
Step Settings(const std::string& bytes) { return {Step::WriteSettings, bytes, ""}; }
Step Record(const std::string& bytes) { return {Step::WriteRecord, bytes, ""}; }
Step Reset(ClaudeCodeClean answer = ClaudeCodeClean::Clean) { return {Step::Reset, "", "", answer}; }

struct Sequence {
    const char* name;
    std::string start;  // the settings before the first step; "" for none
    std::vector<Step> steps;
    // The env at the end; nothing where the settings must be the last bytes
    // written by hand, untouched.
    std::optional<Json> env;
    // Whether the record file must still exist after the last step.
    bool recordLeft = false;
};

class ApplyResetSequenceTest : public ClaudeCodeSettingsTest {
protected:
    // The record of the user's originals that Apply keeps beside the settings and Clean reads.
    WString record = folder + L"\\tarnwick-originals.json";
    std::string lastBytes;

    // Replays one step; each expectation it checks is part of the sequence's trace.
    void Run(const Step& step) {
        switch (step.kind) {
            case Step::Apply: {
                const ClaudeCodeWriteResult result =
                    ApplyClaudeCodeSettings(Utf8ToWide(step.text), false, Utf8ToWide(step.value));
                EXPECT_EQ(result.outcome, ClaudeCodeWrite::Written);
                // A backup name is reported exactly when the step expects a broken record to be
                // set aside.
                EXPECT_EQ(!result.recordBackup.empty(), step.recordSetAside);
                break;
            }
            case Step::FailedApply:
                EXPECT_EQ(ApplyClaudeCodeSettings(Utf8ToWide(step.text), false).outcome, ClaudeCodeWrite::Failed);
                break;
            case Step::Lock:
            // ASSERT here only returns from Run, so a chattr failure stops this step but not the
            // sequence.
            case Step::Unlock: ASSERT_EQ(RunUnixProgram({"chattr", step.text, UnixPath(settings)}), 0); break;
            case Step::SetByHand:
            case Step::RemoveByHand: {
                Json doc = Parsed(settings);
                // The edit is written back through dump, so the user's layout is lost; the
                // sequences compare parsed env, which a change of layout cannot affect.
                if (step.kind == Step::SetByHand) doc["env"][step.text] = step.value;
                else doc["env"].erase(step.text);
                prefix.MakeFile(settings, doc.dump());
                break;
            }
            // A missing name reads as empty, so it fails against any expected value that is not
            // empty.
            case Step::Holds: EXPECT_EQ(Env().value(step.text, ""), step.value) << step.text; break;
            case Step::WriteSettings: prefix.MakeFile(settings, lastBytes = step.text); break;
            case Step::WriteRecord: prefix.MakeFile(record, step.text); break;
            // Cast to int so a mismatch prints the two numbers.
            case Step::Reset: EXPECT_EQ(static_cast<int>(CleanClaudeCodeSettings()), static_cast<int>(step.reset)); break;
        }
    }
};

// An object about 24 bytes longer than bytes: Padded(11 * 1024 * 1024) is over 11 MiB, which Clean
// must reject as unreadable.
std::string Padded(size_t bytes) { return "{\"names\": {}, \"pad\": \"" + std::string(bytes, 'x') + "\"}"; }

TEST_F(ApplyResetSequenceTest, ResetGivesBackWhatWasTheUsersAndLeavesNothingOfOurs) {
    const std::string corp = "https://llm.corp.example";
    const std::string own = "{\"EDITOR\": \"vim\", \"ANTHROPIC_API_KEY\": \"sk-user-own\", \"ANTHROPIC_BASE_URL\": \"" +
                            corp + "\", \"API_TIMEOUT_MS\": 300000}";
    // The bytes \xF3 make the file invalid UTF-8, so Clean cannot read it.
    const std::string unreadable = "{\"env\": {\"ANTHROPIC_AUTH_TOKEN\": \"sk-A\", \"NOTE\": \"kh\xF3" "a\"}}";
    const std::string repeated = "{\"env\": {\"ANTHROPIC_AUTH_TOKEN\": \"sk-A\"}, \"env\": {}}";
    const std::string proxy = "http://proxy.example:8080";
    const std::string ownProxy = "http://own.example:3128";
    const Sequence sequences[] = {
        {"the user's own values come back after two Applies", "{\"env\": " + own + "}",
         {ApplyKey("sk-A"), ApplyKey("sk-B"), Reset()}, ParseJson(own)},
        {"a first key is never taken for the user's",
         "{\"env\": {\"EDITOR\": \"vim\"}}",
         {ApplyKey("sk-A"), SetByHand("ANTHROPIC_BASE_URL", corp), ApplyKey("sk-B"), Reset()},
         Json({{"EDITOR", "vim"}, {"ANTHROPIC_BASE_URL", corp}})},
        {"what the user sets after Apply stays", "",
         {ApplyKey("sk-A"), SetByHand("ANTHROPIC_BASE_URL", corp), SetByHand("ANTHROPIC_AUTH_TOKEN", "sk-user-token"),
          Reset()},
         Json({{"ANTHROPIC_BASE_URL", corp}, {"ANTHROPIC_AUTH_TOKEN", "sk-user-token"}})},
        {"a value of ours the user removed stays removed", "",
         {ApplyKey("sk-A"), RemoveByHand("ANTHROPIC_MODEL"), ApplyKey("sk-B"), Reset()}, Json::object()},
        {"an API key the user adds after Apply comes back", "",
         {ApplyKey("sk-A"), SetByHand("ANTHROPIC_API_KEY", "sk-added-later"), ApplyKey("sk-B"), Reset()},
         Json({{"ANTHROPIC_API_KEY", "sk-added-later"}})},
        {"a truncated record: ours go, the record stays", "{\"env\": " + own + "}",
         {ApplyKey("sk-A"), Record("{\"version\": 2, \"names\": {\"ANTHROPIC_B"),
          Reset(ClaudeCodeClean::RecordUnreadable)},
         Json({{"EDITOR", "vim"}}), true},
        // Without the record, the switches the user may have set alike stay
        // beside an address that is not ours.
        {"a record that is no object: ours go, the user's later values stay", "",
         {ApplyKey("sk-A"), SetByHand("ANTHROPIC_BASE_URL", corp), SetByHand("ANTHROPIC_AUTH_TOKEN", "sk-user-token"),
          Record("[1, 2]"), Reset(ClaudeCodeClean::RecordUnreadable)},
         Json({{"ANTHROPIC_BASE_URL", corp}, {"ANTHROPIC_AUTH_TOKEN", "sk-user-token"},
               {"CLAUDE_CODE_ENABLE_GATEWAY_MODEL_DISCOVERY", "1"}, {"CLAUDE_CODE_USE_GATEWAY", "1"},
               {"CLAUDE_CODE_DISABLE_REFUSAL_FALLBACK", "1"}, {"API_TIMEOUT_MS", "600000"},
               {"CLAUDE_CODE_MAX_CONTEXT_TOKENS", "1000000"}}),
         true},
        {"a record too large to read", "",
         {ApplyKey("sk-A"), Record(Padded(11 * 1024 * 1024)), Reset(ClaudeCodeClean::RecordUnreadable)},
         Json::object(), true},
        {"a broken record is set aside and Apply records anew", "{\"env\": {\"EDITOR\": \"vim\"}}",
         {Record("{\"names\": "), ApplyKey("sk-A", true), Reset()}, Json({{"EDITOR", "vim"}})},
        {"a record of the first form keeps working", "",
         {ApplyKey("sk-A"), Record("{\"env\": {\"ANTHROPIC_BASE_URL\": \"" + corp + "\"}}"), ApplyKey("sk-B"),
          Reset()},
         Json({{"ANTHROPIC_BASE_URL", corp}})},
        {"an Apply that could not replace the settings leaves our earlier key ours", "",
         {ApplyKey("sk-A"), Lock(), FailedApply("sk-B"), Unlock(), Reset()}, Json::object()},
        {"and never makes it the user's original", "",
         {ApplyKey("sk-A"), Lock(), FailedApply("sk-B"), Unlock(), ApplyKey("sk-C"), Reset()}, Json::object()},
        {"a value the user removed by hand is still given back after a later Apply",
         "{\"env\": {\"ANTHROPIC_BASE_URL\": \"" + corp + "\"}}",
         {ApplyKey("sk-A"), RemoveByHand("ANTHROPIC_BASE_URL"), ApplyKey("sk-B"), Reset()},
         Json({{"ANTHROPIC_BASE_URL", corp}})},
        {"the user's own token comes back after they removed ours by hand",
         "{\"env\": {\"ANTHROPIC_AUTH_TOKEN\": \"sk-user-token\"}}",
         {ApplyKey("sk-A"), RemoveByHand("ANTHROPIC_AUTH_TOKEN"), Reset()},
         Json({{"ANTHROPIC_AUTH_TOKEN", "sk-user-token"}})},
        {"with no record the user's own values stay", "{\"env\": " + own + "}", {Reset()}, ParseJson(own)},
        {"a proxy taken for Claude Code stays through later Applies and goes on Reset", "",
         {ApplyWithProxy("sk-A", proxy), Holds("HTTPS_PROXY", proxy), ApplyKey("sk-B"), Holds("HTTPS_PROXY", proxy),
          Reset()},
         Json::object()},
        {"the user's own proxy comes back after ours", "{\"env\": {\"HTTPS_PROXY\": \"" + ownProxy + "\"}}",
         {ApplyWithProxy("sk-A", proxy), Holds("HTTPS_PROXY", proxy), Reset()}, Json({{"HTTPS_PROXY", ownProxy}})},
        {"a proxy the user set is never ours, whatever the record's form",
         "{\"env\": {\"HTTPS_PROXY\": \"" + ownProxy + "\"}}",
         {ApplyKey("sk-A"), Record("{\"env\": {}}"), ApplyKey("sk-B"), Holds("HTTPS_PROXY", ownProxy), Reset()},
         Json({{"HTTPS_PROXY", ownProxy}})},
        {"a proxy of ours the user changed is theirs", "",
         {ApplyWithProxy("sk-A", proxy), SetByHand("HTTPS_PROXY", ownProxy), ApplyKey("sk-B"),
          Holds("HTTPS_PROXY", ownProxy), Reset()},
         Json({{"HTTPS_PROXY", ownProxy}})},
        {"names that repeat: left, with the record", "",
         {ApplyKey("sk-A"), Settings(repeated), Reset(ClaudeCodeClean::Refused)}, std::nullopt, true},
        {"settings that cannot be read: left, with the record", "",
         {ApplyKey("sk-A"), Settings(unreadable), Reset(ClaudeCodeClean::SettingsUnreadable)}, std::nullopt, true},
    };
    // Each sequence starts without the folder; an empty start means no settings file before the
    // first step.
    for (const Sequence& row : sequences) {
        SCOPED_TRACE(row.name);
        RemoveTree(folder);
        if (!row.start.empty()) prefix.MakeFile(settings, row.start);
        for (const Step& step : row.steps) {
            Run(step);
            // After every step, not only at the end, the record must hold none of the test keys.
            for (const char* key : {"sk-A", "sk-B", "sk-C"}) {
                EXPECT_EQ(ReadRawFile(record).find(key), std::string::npos) << key << " went into the record";
            }
        }
        if (row.env) {
            EXPECT_EQ(Env(), *row.env) << ReadRawFile(settings);
        } else {
            // With no expected env the settings must be the bytes of the last WriteSettings step,
            // untouched by Reset.
            EXPECT_EQ(ReadRawFile(settings), lastBytes);
        }
        EXPECT_EQ(PathExists(record), row.recordLeft);
        // Where an env is expected, none of the keys Apply wrote may remain in the settings.
        for (const char* key : {"sk-A", "sk-B", "sk-C"}) {
            if (row.env) {
                EXPECT_EQ(ReadRawFile(settings).find(key), std::string::npos) << key << " is left";
            }
        }
    }
}

// Claude Code writes its settings itself, in place: one that keeps
// changing them while Apply writes makes Apply give up, its changes standing.
// (That a change made once is found, and read again, is the file helpers'.)
TEST_F(ClaudeCodeSettingsTest, ASettingsFileThatKeepsChangingIsLeftToItsWriter) {
    // A second thread rewrites the settings in place with a rising counter while Apply runs; Apply
    // must give up with ChangedMeanwhile and the file must hold the counter of the writer's last
    // successful write, with no token of ours.
    prefix.MakeFile(settings, "{\"counter\": 0, \"env\": {}}");
    std::atomic<bool> done{false};
    std::atomic<int> last{0};
    // In place, as Claude Code writes it, over and over.
    std::thread claudeCode([&] {
        for (int i = 1; !done; ++i) {
            // Share mode 0 means each open fails while Apply holds the file; such turns are
            // skipped and last moves only when a write succeeded.
            FileHandle file(CreateFileW(settings.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr));
            const std::string changed = "{\"counter\": " + std::to_string(i) + ", \"env\": {}}";
            DWORD written = 0;
            if (file.Valid() && WriteFile(file.Get(), changed.data(), static_cast<DWORD>(changed.size()), &written, nullptr)) {
                last = i;
            }
        }
    });
    const ClaudeCodeWriteResult result = ApplyClaudeCodeSettings(L"sk-never-still", false);
    // The writer is stopped and joined before the file is read, so last is final and matches the
    // file.
    done = true;
    claudeCode.join();
    EXPECT_EQ(result.outcome, ClaudeCodeWrite::ChangedMeanwhile);
    EXPECT_EQ(Parsed(settings)["counter"], last.load());
    EXPECT_FALSE(Env().contains("ANTHROPIC_AUTH_TOKEN"));
}

// The stored key that Apply takes from Claude Code's state file, so that
// Claude Code sends ours, is kept in the record and comes back on Reset,
// unless the user has stored another since.
TEST_F(ApplyResetSequenceTest, TheUsersStoredKeyComesBackOnReset) {
    // A state file with a stored key, the key answers and two members of the user's.
    const std::string before = "{\n  \"userID\": \"u1\",\n  \"primaryApiKey\": \"sk-user-stored\",\n"
                               "  \"customApiKeyResponses\": {\"approved\": [\"abc\"], \"rejected\": []},\n"
                               "  \"theme\": \"dark\"\n}\n";
    prefix.MakeFile(state, before);
    // Two Applies: the first takes the stored key into the record, and the second must not lose it
    // there.
    for (const Step& step : {ApplyKey("sk-A"), ApplyKey("sk-B")}) Run(step);
    EXPECT_EQ(MemberNames(Parsed(state)), (std::vector<std::string>{"userID", "theme"}));
    EXPECT_NE(ReadRawFile(record).find("sk-user-stored"), std::string::npos) << "kept for Reset";
    Run(Reset());
    // Compared as parsed values: Reset gives back the members, not the layout.
    EXPECT_EQ(nlohmann::json::parse(ReadRawFile(state)), nlohmann::json::parse(before)) << ReadRawFile(state);
    EXPECT_FALSE(PathExists(record));

    // Second trace: the user stores a new key after Apply; Reset must leave that state file byte
    // for byte.
    prefix.MakeFile(state, before);
    Run(ApplyKey("sk-A"));
    const std::string since = "{\"userID\": \"u1\", \"primaryApiKey\": \"sk-new-login\"}";
    prefix.MakeFile(state, since);
    Run(Reset());
    EXPECT_EQ(ReadRawFile(state), since) << "the key the user stored since is theirs";
}

TEST_F(ClaudeCodeSettingsTest, EmptySettingsFileIsSimplyReplaced) {
    // An empty file has nothing to carry over, so no backup is made.
    prefix.MakeFile(settings, "");
    ASSERT_EQ(ClaudeCodeWrite::Written, Write(L"sk-empty-file"));
    EXPECT_FALSE(PathExists(settings + L".bak1"));
    ExpectGatewayKeys(Env(), "sk-empty-file");
}

TEST_F(ClaudeCodeSettingsTest, BlankKeyFails) {
    // A key of blanks only fails before anything is created.
    EXPECT_EQ(ClaudeCodeWrite::Failed, Write(L"   "));
    EXPECT_FALSE(PathExists(settings));
}

TEST_F(ClaudeCodeSettingsTest, UnwritableSettingsFail) {
    const std::string original = "{\"env\": {}}";
    prefix.MakeFile(settings, original);
    // Tests run as root on Linux, where only the immutable flag stops a write.
    if (RunUnixProgram({"chattr", "+i", UnixPath(settings)}) != 0) GTEST_SKIP() << "chattr +i is not available";
    const ClaudeCodeWrite written = Write(L"sk-read-only");
    // Unlocked before the checks, so a failing check does not leave the file immutable.
    RunUnixProgram({"chattr", "-i", UnixPath(settings)});
    EXPECT_EQ(written, ClaudeCodeWrite::Failed);
    EXPECT_EQ(ReadRawFile(settings), original);
    // The replacement Apply wrote as a .tmp file beside the settings must not remain.
    EXPECT_TRUE(FindFileNames(folder + L"\\*.tmp").empty()) << "the new file is removed again";
}

// A settings file that another program holds open for writing is left to
// it: Apply says another program is changing it.
TEST_F(ClaudeCodeSettingsTest, HeldSettingsAreLeftToTheirWriter) {
    const std::string original = "{\"env\": {}}";
    prefix.MakeFile(settings, original);
    // A handle opened with share mode 0 and kept open until Reset below, so Apply cannot open the
    // file meanwhile.
    FileHandle held(CreateFileW(settings.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held.Valid());
    EXPECT_EQ(Write(L"sk-held-file"), ClaudeCodeWrite::ChangedMeanwhile);
    // Closed before reading, since the read would otherwise fail against the share mode 0 handle.
    held.Reset();
    EXPECT_EQ(ReadRawFile(settings), original);
    EXPECT_TRUE(FindFileNames(folder + L"\\*.tmp").empty()) << "a new file stayed behind";
}

TEST_F(ClaudeCodeSettingsTest, FolderThatCannotBeCreatedFails) {
    // A file where the folder belongs makes creating the folder fail, so Apply returns Failed.
    prefix.MakeFile(folder, "a file where the folder belongs");
    EXPECT_EQ(ClaudeCodeWrite::Failed, Write(L"sk-no-folder"));
}

TEST_F(ClaudeCodeSettingsTest, StateFileLosesOnlyItsApiKeyEntries) {
    // A number past 64 bits, dates, non-ASCII names and deep nesting must all survive; only
    // primaryApiKey and customApiKeyResponses may go.
    const std::string original =
        "{\"numStartups\": 12345678901234567890, \"firstStartTime\": \"2025-06-01T08:30:00.000Z\",\n"
        " \"primaryApiKey\": \"sk-old\", \"customApiKeyResponses\": {\"approved\": [\"abc\"], \"rejected\": []},\n"
        " \"projects\": {\"C:\\\\dự án\": {\"lastCost\": 0.25, \"history\": [{\"display\": \"xin chào\", "
        "\"at\": \"2026-01-02T03:04:05+07:00\"}], \"trusted\": true, \"nothing\": null}},\n"
        " \"tên\": \"giá trị\", \"nested\": {\"a\": {\"b\": {\"c\": {\"d\": [1, [2, [3]]]}}}}}";
    prefix.MakeFile(state, original);
    ASSERT_EQ(ClaudeCodeWrite::Written, Write(L"sk-state-file"));

    Json expected = ParseJson(original);
    expected.erase("primaryApiKey");
    expected.erase("customApiKeyResponses");
    EXPECT_EQ(Parsed(state), expected) << ReadRawFile(state);
}

TEST_F(ClaudeCodeSettingsTest, StateFileKeepsEveryOtherByte) {
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"first", "{\"primaryApiKey\": \"sk\", \"a\": 1}", "{ \"a\": 1}"},
        {"last", "{\"a\": 1, \"customApiKeyResponses\": {\"x\": [1, {\"y\": \"}\"}]}}", "{\"a\": 1}"},
        {"both, laid out", "{\n  \"a\": [1, 2],\n  \"primaryApiKey\": \"sk\",\n  \"b\": \"\\\"{\",\n"
                           "  \"customApiKeyResponses\": null\n}\n",
         "{\n  \"a\": [1, 2],\n  \"b\": \"\\\"{\"\n}\n"},
        {"byte-order mark kept", "\xEF\xBB\xBF{\"primaryApiKey\": \"sk\", \"a\": 1}", "\xEF\xBB\xBF{ \"a\": 1}"},
        {"only below the top", "{\"note\": \"\\\"primaryApiKey\\\": 1\", \"p\": {\"primaryApiKey\": \"x\"}}",
         "{\"note\": \"\\\"primaryApiKey\\\": 1\", \"p\": {\"primaryApiKey\": \"x\"}}"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        prefix.MakeFile(state, row.before);
        ASSERT_EQ(Write(L"sk-state-bytes"), ClaudeCodeWrite::Written);
        EXPECT_EQ(ReadRawFile(state), row.after);
    }
}

// Claude Code's state grows with every project; tens of megabytes are common.
TEST_F(ClaudeCodeSettingsTest, LargeStateFileLosesOnlyTheStoredKey) {
    std::string projects;
    // Grows the projects until they pass 12 MiB; each entry holds braces, brackets and an escaped
    // quote inside strings.
    for (int i = 0; projects.size() < 12 * 1024 * 1024; ++i) {
        if (i > 0) projects += ",\n";
        projects += "    \"C:\\\\dự án\\\\" + std::to_string(i) +
                    "\": {\"history\": [{\"display\": \"xin chào {[\\\"\", \"at\": 1}], \"trusted\": true}";
    }
    const std::string head = "{\n  \"numStartups\": 3,\n";
    const std::string tail = "  \"projects\": {\n" + projects + "\n  },\n  \"userID\": \"u1\"\n}\n";
    prefix.MakeFile(state, head + "  \"primaryApiKey\": \"sk-old\",\n" + tail);
    ASSERT_EQ(Write(L"sk-large-state"), ClaudeCodeWrite::Written);
    // EXPECT_TRUE prints no operands on failure, unlike EXPECT_EQ with two strings of over 12 MiB.
    EXPECT_TRUE(ReadRawFile(state) == head + tail) << "more than the stored key changed";
    // Only the state file itself matches the pattern: no temporary file remains.
    EXPECT_EQ(FindFileNames(prefix.profile + L"\\.claude.json*").size(), 1u) << "a new file stayed behind";
}

// Widens ASCII to UTF-16 after a byte-order mark: little-endian "ab" gives FF FE, a, 00, b, 00.
// Only right for ASCII input.
std::string Utf16(const std::string& ascii, bool bigEndian) {
    std::string wide = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : ascii) wide += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return wide;
}

TEST_F(ClaudeCodeSettingsTest, StateFileThatCannotBeEditedIsLeftAndSaidSo) {
    const std::string json = "{\"primaryApiKey\": \"sk\", \"userID\": \"u1\"}";
    // Broken JSON, invalid UTF-8, a top-level array, unclosed parts, two documents and UTF-16 in
    // both byte orders: none may be edited, yet each holds a key.
    for (const std::string& bytes : {std::string("{\"primaryApiKey\": \"sk\", not json"),
                                    std::string("{\"primaryApiKey\": \"kh\xF3" "a\"}"),
                                    std::string("[{\"primaryApiKey\": \"sk\"}]"),
                                    std::string("{\"primaryApiKey\": \"sk\", \"a\": {\"b\": [1}]}"),
                                    std::string("{\"primaryApiKey\": \"sk\", \"a\": \"never closed}"),
                                    std::string("{\"primaryApiKey\": \"sk\", \"a\": }"),
                                    std::string("{\"primaryApiKey\": \"sk\"} {\"a\": 1}"), Utf16(json, false),
                                    Utf16(json, true)}) {
        SCOPED_TRACE(bytes);
        prefix.MakeFile(state, bytes);
        const ClaudeCodeWriteResult result = ApplyClaudeCodeSettings(L"sk-bad-state", false);
        // The settings are still written; only the stored key is left, and storedKeyLeft says so.
        ASSERT_EQ(ClaudeCodeWrite::Written, result.outcome);
        EXPECT_TRUE(result.storedKeyLeft);
        EXPECT_EQ(ReadRawFile(state), bytes);
    }
    // A UTF-16 file without a stored key cannot be edited either, but storedKeyLeft stays false:
    // it reports a key left behind.
    prefix.MakeFile(state, Utf16("{\"userID\": \"u1\"}", false));
    EXPECT_FALSE(ApplyClaudeCodeSettings(L"sk-bad-state", false).storedKeyLeft) << "no key is stored there";
}

// Claude Code rewrites its state file while it runs: a file without stored
// keys is not read back and written, so nothing it wrote in between is lost.
TEST_F(ClaudeCodeSettingsTest, StateFileWithoutStoredKeysKeepsItsBytesAndTime) {
    // The extra spaces mean any rewrite through a parser would change the bytes.
    const std::string original = "{\"numStartups\":   3, \"projects\": {}}";
    prefix.MakeFile(state, original);
    FILETIME old{};
    // A fixed time far from now, so any write would change it.
    old.dwHighDateTime = 0x01D00000;
    FileHandle file(CreateFileW(state.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(SetFileTime(file.Get(), nullptr, nullptr, &old));
    file.Reset();

    // Both Apply and Clean run, and neither may read the file back and write it.
    ASSERT_EQ(ClaudeCodeWrite::Written, Write(L"sk-keep-state"));
    EXPECT_EQ(CleanClaudeCodeSettings(), ClaudeCodeClean::Clean);

    EXPECT_EQ(ReadRawFile(state), original);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExW(state.c_str(), GetFileExInfoStandard, &data);
    // An equal last write time shows the file was never opened for a write.
    EXPECT_EQ(CompareFileTime(&data.ftLastWriteTime, &old), 0);
}

// With no record, only what is recognisably ours goes: our address, model
// and switches, and a token beside our address or with a key Claude
// Desktop was given. The user's own API key and address always stay.
TEST_F(ClaudeCodeSettingsTest, WithNoRecordOnlyWhatIsRecognisablyOursGoes) {
    const std::string corp = "https://llm.corp.example";
    // Every entry Apply writes except the context window, with a token of any value beside our
    // address.
    Json ours = {{"ANTHROPIC_BASE_URL", std::string(GatewayBaseUrl)}, {"ANTHROPIC_AUTH_TOKEN", "sk-any"}};
    for (const char* name : {"ANTHROPIC_MODEL", "ANTHROPIC_DEFAULT_OPUS_MODEL", "ANTHROPIC_DEFAULT_SONNET_MODEL",
                             "ANTHROPIC_DEFAULT_HAIKU_MODEL", "ANTHROPIC_SMALL_FAST_MODEL"}) {
        ours[name] = std::string(GatewayModelId);
    }
    ours["CLAUDE_CODE_ENABLE_GATEWAY_MODEL_DISCOVERY"] = "1";
    ours["CLAUDE_CODE_USE_GATEWAY"] = "1";
    ours["CLAUDE_CODE_DISABLE_REFUSAL_FALLBACK"] = "1";
    ours["API_TIMEOUT_MS"] = "600000";
    Json oursAndTheUsers = ours;
    oursAndTheUsers["ANTHROPIC_API_KEY"] = "sk-user-key";
    oursAndTheUsers["EDITOR"] = "vim";
    const Json theUsers = {{"ANTHROPIC_BASE_URL", corp}, {"ANTHROPIC_AUTH_TOKEN", "sk-user-token"},
                           {"ANTHROPIC_MODEL", "corp-model"}, {"ANTHROPIC_API_KEY", "sk-user-key"}};
    struct Case {
        const char* name;
        Json env;
        std::vector<Utf8String> desktopTokens;
        // The entries that must remain after Clean.
        Json left;
    } cases[] = {
        {"ours go, the user's API key stays", oursAndTheUsers, {},
         Json({{"ANTHROPIC_API_KEY", "sk-user-key"}, {"EDITOR", "vim"}})},
        {"the user's own gateway stays whole", theUsers, {}, theUsers},
        {"a token Claude Desktop was given goes beside the user's address",
         Json({{"ANTHROPIC_BASE_URL", corp}, {"ANTHROPIC_AUTH_TOKEN", "sk-desktop-key"}}), {Sha256Hex("sk-desktop-key")},
         Json({{"ANTHROPIC_BASE_URL", corp}})},
    };
    // Each row calls Clean without any Apply before, so no record exists and only what matches
    // ours is removed.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        RemoveTree(folder);
        prefix.MakeFile(settings, Json({{"theme", "dark"}, {"env", row.env}}).dump());
        const std::string stored = "{\"primaryApiKey\": \"sk\", \"userID\": \"u1\"}";
        prefix.MakeFile(state, stored);
        // The list holds SHA-256 hashes; a token whose hash is listed counts as ours even beside
        // the user's own address.
        EXPECT_EQ(CleanClaudeCodeSettings(row.desktopTokens), ClaudeCodeClean::Clean);
        EXPECT_EQ(StringMember(Parsed(settings), "theme"), "dark");
        EXPECT_EQ(Env(), row.left);
        // No Apply took the stored key, so Clean must leave the state file as it was.
        EXPECT_EQ(ReadRawFile(state), stored) << "a stored key that Apply never took is the user's";
    }
}

TEST_F(ClaudeCodeSettingsTest, CleanLeavesAnEmptyEnvObject) {
    ASSERT_EQ(ClaudeCodeWrite::Written, Write(L"sk-only-ours"));
    EXPECT_EQ(CleanClaudeCodeSettings(), ClaudeCodeClean::Clean);
    const Json env = Env();
    // Clean leaves env as an empty object, not removed.
    EXPECT_TRUE(env.is_object());
    EXPECT_TRUE(env.empty());
}

TEST_F(ClaudeCodeSettingsTest, CleanSaysWhetherClaudeCodeStillHoldsAGatewayEntry) {
    struct Case {
        const char* name;
        std::optional<std::string> bytes;  // no value: no settings file
        ClaudeCodeClean answer;
        // True where the settings must keep their bytes; otherwise Clean must leave an empty env.
        bool untouched;
    } cases[] = {
        {"no settings file", {}, ClaudeCodeClean::Clean, true},
        {"no env", "{\"theme\":   \"dark\"}", ClaudeCodeClean::Clean, true},
        {"env without gateway entries", "{\"env\": {\"EDITOR\":   \"vim\"}}", ClaudeCodeClean::Clean, true},
        {"env of the user's own gateway entries",
         "{\"env\": {\"ANTHROPIC_AUTH_TOKEN\": \"sk\", \"API_TIMEOUT_MS\": \"1\"}}", ClaudeCodeClean::Clean, true},
        {"env of ours", "{\"env\": {\"ANTHROPIC_BASE_URL\": \"" + std::string(GatewayBaseUrl) +
                            "\", \"ANTHROPIC_AUTH_TOKEN\": \"sk\"}}",
         ClaudeCodeClean::Clean, false},
        {"unreadable, with an entry", "{\"env\": {\"ANTHROPIC_AUTH_TOKEN\": \"kh\xF3" "a\"}}",
         ClaudeCodeClean::SettingsUnreadable, true},
        {"unreadable, without entries", "{\"theme\": \"t\xF4i\"}", ClaudeCodeClean::Clean, true},
        {"env is a string", "{\"env\": \"EDITOR=vim\"}", ClaudeCodeClean::Clean, true},
        {"env is an array holding an entry", "{\"env\": [{\"ANTHROPIC_BASE_URL\": \"x\"}]}",
         ClaudeCodeClean::SettingsUnreadable, true},
        // Which of two equal names counts is each reader's own choice.
        {"env twice, the first with a token",
         "{\"env\": {\"ANTHROPIC_AUTH_TOKEN\": \"OLD\"}, \"env\": {\"EDITOR\": \"vim\"}}", ClaudeCodeClean::Refused,
         true},
        {"ENV with a token", "{\"ENV\": {\"ANTHROPIC_AUTH_TOKEN\": \"sk\"}}", ClaudeCodeClean::Refused, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        RemoveTree(folder);
        if (row.bytes) prefix.MakeFile(settings, *row.bytes);
        EXPECT_EQ(static_cast<int>(CleanClaudeCodeSettings()), static_cast<int>(row.answer));
        if (row.bytes && row.untouched) {
            EXPECT_EQ(ReadRawFile(settings), *row.bytes);
        } else if (row.bytes) {
            EXPECT_TRUE(Env().empty());
        }
        // One file where the settings existed and none otherwise: Clean makes no backup and leaves
        // no new file.
        EXPECT_EQ(FindFileNames(folder + L"\\*").size(), row.bytes ? 1u : 0u) << "no backup, no new file left behind";
    }
}

TEST_F(ClaudeCodeSettingsTest, ExtensionStorageGoesOnlyOnAFirstApply) {
    std::vector<WString> present;
    // Only the even entries are used, stepping by two; each is a path below the roaming folder.
    for (size_t i = 0; i < std::size(ExtensionStorageFolders); i += 2) {
        const WString suffix = ExtensionStorageFolders[i];
        // find starts at 1 to skip a leading backslash, so the substring is the first segment:
        // "\\A\\B" gives "\\A", which is tracked.
        prefix.Track(prefix.roaming + suffix.substr(0, suffix.find(L'\\', 1)));
        const WString path = prefix.roaming + suffix;
        prefix.MakeFile(path + L"\\state\\data.json", "{}");
        present.push_back(path);
    }
    // An Apply without clearExtensionStorage leaves every extension folder in place.
    ASSERT_EQ(ClaudeCodeWrite::Written, Write(L"sk-update"));
    for (const WString& path : present) EXPECT_TRUE(PathExists(path + L"\\state\\data.json")) << Narrow(path);

    // With true each listed folder goes, while its parent folder stays.
    ASSERT_EQ(ClaudeCodeWrite::Written, Write(L"sk-first", true));
    for (const WString& path : present) {
        EXPECT_FALSE(PathExists(path)) << Narrow(path);
        EXPECT_TRUE(IsDirectory(ParentFolder(path))) << "the editor's own folder stays";
    }
}

}  // namespace
