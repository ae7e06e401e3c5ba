// The real Claude Code, its Linux build, reads the settings that Apply
// writes and talks to a gateway stand-in that speaks the Messages API.
#include "engine/claude_code_settings.h"

#include "engine/apply_workflow.h"
#include "engine/gateway_profile.h"
#include "support/fake_gateway.h"
#include "support/fake_proxy.h"
#include "support/json_document.h"
#include "support/scripted_dialog.h"
#include "support/test_support.h"
#include "support/wine_unix.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Members initialise in declaration order: prefix exists before home is made inside it, and
// USERPROFILE points at home before a test body runs. Apply and Clean resolve the settings path
// through USERPROFILE, and Ask sets HOME to the same folder, so the Windows side and the Linux
// client share one file.
class RealClaudeCodeTest : public ::testing::Test {
protected:
    PrefixFixture prefix;
    // A throwaway profile: Apply writes into it, Claude Code runs in it.
    WString home = prefix.MakeFolder(prefix.Track(prefix.temp + L"\\twk-claude-home"));
    ScopedVariable profile{L"USERPROFILE", home};
    // The file both sides use: Apply and Clean write it through USERPROFILE, and the client reads
    // it as HOME/.claude/settings.json.
    WString settings = home + L"\\.claude\\settings.json";

    // What one run of the client left: the shell's exit status and its stdout and stderr, read
    // back from files in home.
    struct Answer {
        int exitCode;
        std::string printed;
        std::string errors;
    };

    // Runs claude -p on Linux with nothing but the profile and a plain PATH.
    Answer Ask(const std::string& prompt) {
        // When TWK_CLAUDE is empty the EXPECT only records a failure; Ask still runs the shell,
        // and the empty program name makes that run fail.
        const Utf8String claude = WideToUtf8(EnvironmentValue(L"TWK_CLAUDE"));
        EXPECT_FALSE(claude.empty()) << "TWK_CLAUDE names no Claude Code: run ./test.sh";
        // Profile, program and prompt go in as $1 to $3, outside the script text, so spaces or
        // quotes in them are never re-parsed by the shell. env -i drops every inherited variable,
        // so only the settings file can send the client anywhere; timeout bounds a client that
        // hangs at 120 seconds.
        const int exitCode = RunUnixProgram(
            {"/bin/sh", "-c",
             "cd \"$1\" && exec env -i PATH=/usr/bin:/bin HOME=\"$1\" timeout 120 \"$2\" -p \"$3\" >\"$1/out.txt\" "
             "2>\"$1/err.txt\"",
             "sh", UnixPath(home), claude, prompt});
        // The shell writes "$1/out.txt" and "$1/err.txt"; the same two files are read back here
        // through the Windows path of home.
        return {exitCode, ReadRawFile(home + L"\\out.txt"), ReadRawFile(home + L"\\err.txt")};
    }
};

// A gateway stand-in that answers as the Messages API does, saying text.
std::unique_ptr<FakeGateway> AnsweringGateway(const std::string& text, int port) {
    // Only two routes answer: /v1/models lists GatewayModelId alone, and /v1/messages streams text
    // back as event-stream. Any other path gets 404 with an empty object, so a request the client
    // makes elsewhere cannot pass for an answer.
    const std::string model(GatewayModelId);
    return std::make_unique<FakeGateway>(
        std::vector<std::pair<std::string, GatewayReply>>{
            {"/v1/models", Reply(200, ModelList({model}))},
            {"/v1/messages", Reply(200, StreamedAnswer(text), "text/event-stream")}},
        Reply(404, "{}"), port);
}

// The user's settings first point at the server on port+1 with their own API key. After Apply the
// client must reach the server on GatewayPort() with our key; after Clean it must reach port+1
// again with the user's key, and our server must see nothing more.
TEST_F(RealClaudeCodeTest, UsesTheGatewayAfterApplyAndTheUsersOwnAfterReset) {
    const std::string model(GatewayModelId);
    auto gateway = AnsweringGateway("Gateway says xin chào", GatewayPort());
    // The user's own provider, which the Apply replaces and the Reset gives back.
    auto company = AnsweringGateway("Company says hello", GatewayPort() + 1);
    const std::string companyUrl = "http://127.0.0.1:" + std::to_string(GatewayPort() + 1);
    // Besides the address and key that Apply takes over, theme and EDITOR are the user's; both
    // checks after Apply and after Reset expect them unchanged.
    prefix.MakeFile(settings, "{\"theme\": \"dark\", \"env\": {\"EDITOR\": \"vim\", \"ANTHROPIC_BASE_URL\": \"" +
                                  companyUrl + "\", \"ANTHROPIC_API_KEY\": \"sk-user-own\"}}");

    // The second argument is clearExtensionStorage; false leaves the editor extension folders
    // alone.
    ASSERT_EQ(ClaudeCodeWrite::Written, ApplyClaudeCodeSettings(L"sk-real-client-0042", false).outcome);
    const Answer applied = Ask("Say hello");
    EXPECT_EQ(applied.exitCode, 0) << applied.errors;
    EXPECT_NE(applied.printed.find("Gateway says xin chào"), std::string::npos) << applied.printed << applied.errors;

    // Every request, the model listing too, must carry our key as a Bearer token and no API key
    // header; only POST /v1/messages is counted and its body checked for the gateway model with
    // stream set to true.
    int messages = 0;
    for (const GatewayRequest& request : gateway->Requests()) {
        SCOPED_TRACE(request.method + " " + request.path);
        EXPECT_EQ(request.authorization, "Bearer sk-real-client-0042");
        EXPECT_FALSE(request.hasApiKey) << "the user's own key went to the gateway";
        if (request.method != "POST" || request.path != "/v1/messages") continue;
        ++messages;
        const Json body = ParseJson(request.body);
        EXPECT_EQ(StringMember(body, "model"), model);
        EXPECT_EQ(body.value("stream", false), true);
    }
    EXPECT_GE(messages, 1);
    // While Apply's settings stand, the user's own server must see no request at all, not even the
    // model listing.
    EXPECT_TRUE(company->Requests().empty());
    const Json written = ParseJson(ReadRawFile(settings));
    EXPECT_EQ(StringMember(written, "theme"), "dark");
    EXPECT_EQ(StringMember(written["env"], "EDITOR"), "vim");

    // Taken before Reset: any later growth of this count means a request still reached our server.
    const size_t requestsBeforeReset = gateway->Requests().size();
    ASSERT_EQ(CleanClaudeCodeSettings(), ClaudeCodeClean::Clean);
    const Answer reset = Ask("Say hello");
    EXPECT_EQ(reset.exitCode, 0) << reset.errors;
    EXPECT_NE(reset.printed.find("Company says hello"), std::string::npos) << reset.printed << reset.errors;
    EXPECT_EQ(gateway->Requests().size(), requestsBeforeReset) << "a request reached the gateway after the Reset";
    int companyMessages = 0;
    for (const GatewayRequest& request : company->Requests()) {
        if (request.method != "POST" || request.path != "/v1/messages") continue;
        ++companyMessages;
        // After Reset the user's own key must come back in the API key header of every message
        // request.
        EXPECT_EQ(request.apiKey, "sk-user-own");
    }
    EXPECT_GE(companyMessages, 1);
    // The EDITOR entry survives the whole round trip of Apply and Reset.
    EXPECT_EQ(StringMember(ParseJson(ReadRawFile(settings))["env"], "EDITOR"), "vim");
}

// A network where only the Windows proxy knows the way to the gateway:
// after the user's Yes to the offer of that proxy, Claude Code gets there
// with the HTTPS_PROXY that Apply wrote, and Reset takes it out again.
TEST_F(RealClaudeCodeTest, ReachesTheGatewayThroughTheProxyTheUserTook) {
    prefix.TrackApplyWrites();
    auto gateway = AnsweringGateway("Gateway says xin chào", GatewayPort() + 5);
    // The proxy listens on port+4 and sends what is meant for GatewayPort() on to port+5, where
    // the server really listens, so a client that skips the proxy finds nothing at the address
    // Apply wrote.
    FakeProxy proxy(GatewayPort() + 4);
    proxy.Reroute(GatewayPort(), GatewayPort() + 5);
    // The Windows proxy setting now names the local proxy for this scope; Apply finds it there and
    // offers it to the user.
    const ScopedWindowsProxy windows({proxy.Address(), "", ""});
    const WString offered = Utf8ToWide("http://" + proxy.Address());

    // The dialog answers true to the first and only question put to it.
    ScriptedDialog yes({true});
    RunApply(yes, L"sk-real-client-0042");
    // Exactly one question, about the client's proxy, whose subject is the proxy as a URL; and one
    // report, saying the proxy was written and every check was answered.
    ASSERT_EQ(yes.asked, std::vector<Question>{Question::SetClaudeCodeProxy});
    EXPECT_EQ(yes.subjects[0], offered);
    ASSERT_EQ(yes.told.size(), 1u);
    EXPECT_EQ(yes.told[0].proxyOffer, ProxyOffer::Written);
    EXPECT_TRUE(AllAnswered(yes.told[0].proof));

    // Counted after Apply, which may have used the proxy for its own checks, so only the client's
    // requests can raise it.
    const size_t throughProxy = proxy.Requests().size();
    const Answer applied = Ask("Say hello");
    EXPECT_EQ(applied.exitCode, 0) << applied.errors;
    EXPECT_NE(applied.printed.find("Gateway says xin chào"), std::string::npos) << applied.printed << applied.errors;
    EXPECT_GT(proxy.Requests().size(), throughProxy) << "Claude Code did not go through the proxy";
    size_t messages = 0;
    for (const GatewayRequest& request : gateway->Requests()) {
        // The bool adds 0 or 1, counting message requests that carry our key.
        messages += request.path == "/v1/messages" && request.authorization == "Bearer sk-real-client-0042";
    }
    EXPECT_GE(messages, 3u) << "the test message, the one sent again, and Claude Code's own";

    ASSERT_EQ(CleanClaudeCodeSettings(), ClaudeCodeClean::Clean);
    // value with an empty object as default covers settings that lost env altogether.
    EXPECT_FALSE(ParseJson(ReadRawFile(settings)).value("env", Json::object()).contains("HTTPS_PROXY"));
}

// Claude Code does not know the gateway's model: told its window, it runs
// without warning, and compacts by that window.
TEST_F(RealClaudeCodeTest, KnowsTheWindowTheGatewayReports) {
    prefix.TrackApplyWrites();
    const std::string model(GatewayModelId);
    // The model listing reports max_input_tokens of 131072, so Apply is expected to write that
    // number, as a string, instead of the 1000000 it writes when no window is reported.
    const FakeGateway gateway(
        std::vector<std::pair<std::string, GatewayReply>>{
            {"/v1/models", Reply(200, "{\"object\":\"list\",\"data\":[{\"id\":\"" + model +
                                          "\",\"object\":\"model\",\"max_input_tokens\":131072}]}")},
            {"/v1/messages", Reply(200, StreamedAnswer("Gateway says xin chào"), "text/event-stream")}},
        Reply(404, "{}"), GatewayPort());
    ScriptedDialog dialog;
    RunApply(dialog, L"sk-real-client-0042");
    ASSERT_EQ(dialog.told.size(), 1u);
    EXPECT_EQ(StringMember(ParseJson(ReadRawFile(settings))["env"], "CLAUDE_CODE_MAX_CONTEXT_TOKENS"), "131072");
    const Answer applied = Ask("Say hello");
    EXPECT_EQ(applied.exitCode, 0) << applied.errors;
    // The client prints the unknown-model warning on stderr; its absence shows the window in the
    // settings was taken.
    EXPECT_EQ(applied.errors.find("doesn't recognize the model"), std::string::npos) << applied.errors;
    ASSERT_EQ(CleanClaudeCodeSettings(), ClaudeCodeClean::Clean);
    // Reset removes the window entry along with the rest of ours.
    EXPECT_FALSE(ParseJson(ReadRawFile(settings))["env"].contains("CLAUDE_CODE_MAX_CONTEXT_TOKENS"));
}

// The user points Claude Code at their own provider between two Applies:
// Reset gives that address back, and no key of ours goes anywhere.
TEST_F(RealClaudeCodeTest, NoKeyOfOursIsSentAfterResetOverTheUsersOwnAddress) {
    // Trace: Apply with a first key, the user points the address at their own server by hand, a
    // second Apply, then Reset. The user's address must survive, and neither key may appear in any
    // header sent to either server.
    auto gateway = AnsweringGateway("Gateway says xin chào", GatewayPort());
    auto company = AnsweringGateway("Company says hello", GatewayPort() + 1);
    const std::string companyUrl = "http://127.0.0.1:" + std::to_string(GatewayPort() + 1);

    ASSERT_EQ(ClaudeCodeWrite::Written, ApplyClaudeCodeSettings(L"sk-first-key-AAAA", false).outcome);
    Json doc = ParseJson(ReadRawFile(settings));
    // The hand edit changes only the address, so our first key and the other entries of ours still
    // stand beside it.
    doc["env"]["ANTHROPIC_BASE_URL"] = companyUrl;
    prefix.MakeFile(settings, doc.dump());
    ASSERT_EQ(ClaudeCodeWrite::Written, ApplyClaudeCodeSettings(L"sk-second-key-BBBB", false).outcome);
    ASSERT_EQ(CleanClaudeCodeSettings(), ClaudeCodeClean::Clean);
    EXPECT_EQ(StringMember(ParseJson(ReadRawFile(settings))["env"], "ANTHROPIC_BASE_URL"), companyUrl);

    const Answer answer = Ask("Say hello");
    // Both servers, and both headers of each request, are searched for each of the two keys.
    for (FakeGateway* server : {gateway.get(), company.get()}) {
        for (const GatewayRequest& request : server->Requests()) {
            SCOPED_TRACE(request.method + " " + request.path);
            for (const std::string& sent : {request.authorization, request.apiKey}) {
                EXPECT_EQ(sent.find("sk-first-key-AAAA"), std::string::npos) << answer.printed << answer.errors;
                EXPECT_EQ(sent.find("sk-second-key-BBBB"), std::string::npos) << answer.printed << answer.errors;
            }
        }
    }
    EXPECT_TRUE(gateway->Requests().empty()) << "our gateway was asked after the Reset";
}

// Apply, an Apply that could not replace the settings, Apply again, Reset:
// Claude Code starts with the user's own stored key and settings again.
TEST_F(RealClaudeCodeTest, AfterAFailedWriteAndResetTheUsersStoredKeyAndSettingsAreBack) {
    auto gateway = AnsweringGateway("Gateway says xin chào", GatewayPort());
    auto company = AnsweringGateway("Company says hello", GatewayPort() + 1);
    const std::string companyUrl = "http://127.0.0.1:" + std::to_string(GatewayPort() + 1);
    // The user's settings hold only their address; the state file holds their stored key, which
    // Apply takes out of it.
    const std::string own = "{\"env\": {\"ANTHROPIC_BASE_URL\": \"" + companyUrl + "\"}}";
    prefix.MakeFile(settings, own);
    const WString state = home + L"\\.claude.json";
    prefix.MakeFile(state, "{\"primaryApiKey\": \"sk-user-stored\", \"hasCompletedOnboarding\": true}");

    ASSERT_EQ(ClaudeCodeWrite::Written, ApplyClaudeCodeSettings(L"sk-first-key-AAAA", false).outcome);
    // chattr +i makes the settings immutable, so the next Apply cannot replace them and must
    // report Failed.
    ASSERT_EQ(RunUnixProgram({"chattr", "+i", UnixPath(settings)}), 0);
    const ClaudeCodeWrite failed = ApplyClaudeCodeSettings(L"sk-second-key-BBBB", false).outcome;
    // Cleared before any check, so a failed assertion cannot leave the file immutable for the
    // later steps.
    RunUnixProgram({"chattr", "-i", UnixPath(settings)});
    EXPECT_EQ(failed, ClaudeCodeWrite::Failed);
    ASSERT_EQ(ClaudeCodeWrite::Written, ApplyClaudeCodeSettings(L"sk-second-key-BBBB", false).outcome);
    ASSERT_EQ(CleanClaudeCodeSettings(), ClaudeCodeClean::Clean);
    // The user's env must come back exactly, with no entry of ours left and none added.
    EXPECT_EQ(ParseJson(ReadRawFile(settings))["env"], ParseJson(own)["env"]);
    // The stored key that the first Apply took out of the state file is back after Reset.
    EXPECT_EQ(StringMember(ParseJson(ReadRawFile(state)), "primaryApiKey"), "sk-user-stored");

    const Answer answer = Ask("Say hello");
    EXPECT_NE(answer.printed.find("Company says hello"), std::string::npos) << answer.printed << answer.errors;
    EXPECT_TRUE(gateway->Requests().empty()) << "our gateway was asked after the Reset";
    for (const GatewayRequest& request : company->Requests()) {
        for (const std::string& sent : {request.authorization, request.apiKey}) {
            EXPECT_EQ(sent.find("sk-first-key-AAAA"), std::string::npos);
            EXPECT_EQ(sent.find("sk-second-key-BBBB"), std::string::npos);
        }
        if (request.method == "POST" && request.path == "/v1/messages") {
            // Message requests must use the stored key that Reset gave back.
            EXPECT_EQ(request.apiKey, "sk-user-stored");
        }
    }
}

// Claude Code's managed settings on Linux, put in place for one test where
// it may write them, and removed again whatever happens. An existing file
// is never touched.
class LinuxManagedSettings {
public:
    // The script writes only when no managed settings file exists, and made_ is set only when the
    // whole chain succeeded, so the destructor removes nothing it did not create. The JSON goes in
    // as $1 and out through printf '%s', so its quotes and percent signs are not read as format.
    explicit LinuxManagedSettings(const std::string& json) {
        made_ = RunUnixProgram({"/bin/sh", "-c",
                                "[ ! -e /etc/claude-code/managed-settings.json ] && mkdir -p /etc/claude-code && "
                                "printf '%s' \"$1\" > /etc/claude-code/managed-settings.json",
                                "sh", json}) == 0;
    }
    ~LinuxManagedSettings() {
        if (made_) {
            // rmdir fails quietly while the folder still holds other files, and the closing true
            // keeps the exit status at 0.
            RunUnixProgram({"/bin/sh", "-c", "rm -f /etc/claude-code/managed-settings.json; rmdir /etc/claude-code 2>/dev/null; true"});
        }
    }
    // Copying is deleted so the file is removed once, by the single owner.
    LinuxManagedSettings(const LinuxManagedSettings&) = delete;
    LinuxManagedSettings& operator=(const LinuxManagedSettings&) = delete;
    bool Made() const { return made_; }

private:
    bool made_ = false;
};

// Why Apply warns about managed settings: they win over what it writes.
TEST_F(RealClaudeCodeTest, ManagedSettingsWinOverTheGatewayApplyWrote) {
    auto gateway = AnsweringGateway("Gateway says xin chào", GatewayPort());
    auto managed = AnsweringGateway("Managed gateway says hello", GatewayPort() + 1);
    const std::string managedUrl = "http://127.0.0.1:" + std::to_string(GatewayPort() + 1);
    // The managed file points the client at the server on port+1, while Apply points it at
    // GatewayPort().
    LinuxManagedSettings settingsOfRank("{\"env\": {\"ANTHROPIC_BASE_URL\": \"" + managedUrl + "\"}}");
    // Without root, or with a managed file already there, the test is skipped instead of failing.
    if (!settingsOfRank.Made()) {
        GTEST_SKIP() << "/etc/claude-code/managed-settings.json cannot be written here (run as root, with none there)";
    }

    ASSERT_EQ(ClaudeCodeWrite::Written, ApplyClaudeCodeSettings(L"sk-real-client-0042", false).outcome);
    const Answer answer = Ask("Say hello");
    EXPECT_EQ(answer.exitCode, 0) << answer.errors;
    EXPECT_NE(answer.printed.find("Managed gateway says hello"), std::string::npos) << answer.printed << answer.errors;
    // The model listing may still reach our server; only a message request there would show that
    // Apply's settings won.
    for (const GatewayRequest& request : gateway->Requests()) {
        EXPECT_NE(request.path, "/v1/messages") << "the gateway Apply wrote was asked";
    }
}

}  // namespace
