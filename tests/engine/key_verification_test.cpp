/*
 * Tests the key check in two stages: TrimKeyText and ScreenKey judge the typed text locally, then
 * CheckKeyWithGateway sends the trimmed key to a FakeGateway on the route LookUpGatewayRoute
 * returns and turns the HTTP reply into a KeyCheckOutcome. The parameterised suite gives one
 * canned reply per case. It also checks the single request the gateway received: method, path, key
 * header and version header. Other tests cover redirects, having no listener, ending a slow wait
 * through a stop event, and ReportedContextWindow reading one model's window size out of a
 * model-list body.
 */
#include "engine/key_verification.h"

#include "engine/claude_code_settings.h"
#include "engine/message_proof.h"
#include "support/fake_gateway.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Only leading and trailing whitespace is removed, including vertical tab and form feed; text that
// is all whitespace, or empty, comes back as an empty string rather than failing.
TEST(TrimKeyText, RemovesOuterWhitespaceOnly) {
    struct Case {
        const char* name;
        const wchar_t* typed;
        const wchar_t* trimmed;
    } cases[] = {
        {"nothing to trim", L"abcdefgh", L"abcdefgh"},
        {"spaces both sides", L"  abcdefgh  ", L"abcdefgh"},
        {"tabs, line ends, vertical tab, form feed", L"\t\r\n\v\fabc\f\v\n\r\t", L"abc"},
        {"inner space stays", L" abcd efgh ", L"abcd efgh"},
        {"only whitespace", L" \t \t", L""},
        {"empty", L"", L""},
    };
    for (const Case& row : cases) {
        // SCOPED_TRACE adds the row's name to any failure, so a failing expectation shows which
        // input caused it.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TrimKeyText(row.typed), row.trimmed);
    }
}

// Empty after trimming gives Empty, and fewer than eight code units gives Malformed (seven fails,
// eight passes). The placeholder is rejected only in upper case, even inside a longer key. Inner
// spaces, tabs, quotes and backslashes pass; a line break, delete, and each non-ASCII character
// shown here make the key Malformed.
TEST(ScreenKey, RejectsEmptyShortAndPlaceholderKeys) {
    struct Case {
        const char* name;
        const wchar_t* typed;
        KeyCheckOutcome outcome;
    } cases[] = {
        {"only spaces and tabs", L"  \t  ", KeyCheckOutcome::Empty},
        {"seven code units", L"abcdefg", KeyCheckOutcome::Malformed},
        {"eight code units", L"abcdefgh", KeyCheckOutcome::Accepted},
        {"eight after trimming", L"  abcdefgh  ", KeyCheckOutcome::Accepted},
        {"placeholder", L"YOUR_API_KEY", KeyCheckOutcome::Malformed},
        {"placeholder inside", L"sk-YOUR_API_KEY-123", KeyCheckOutcome::Malformed},
        {"placeholder in lower case", L"your_api_key", KeyCheckOutcome::Accepted},
        {"inner space and tab are sent as they are", L"sk-abc d\tefgh", KeyCheckOutcome::Accepted},
        {"quote and backslash are printable", L"sk-\"ab\\cd\"", KeyCheckOutcome::Accepted},
        {"Vietnamese letters", L"Khóa API: sk-12345678", KeyCheckOutcome::Malformed},
        {"zero-width space", L"sk-1234\u200B5678", KeyCheckOutcome::Malformed},
        {"no-break space inside", L"sk-1234\u00A05678", KeyCheckOutcome::Malformed},
        {"byte-order mark", L"\uFEFFsk-12345678", KeyCheckOutcome::Malformed},
        {"line break inside", L"sk-1234\r\n5678", KeyCheckOutcome::Malformed},
        {"delete character", L"sk-1234\x7F" L"5678", KeyCheckOutcome::Malformed},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // ScreenKey is given the trimmed text, so the eight-after-trimming row passes only because
        // trimming runs first.
        EXPECT_EQ(ScreenKey(TrimKeyText(row.typed)), row.outcome);
    }
}

// The name also becomes the generated test name, so each one must be unique and made only of
// letters, digits and underscores.
struct GatewayCase {
    const char* name;
    GatewayReply reply;
    KeyCheckOutcome outcome;
};

// Every test but the stop test uses the default-constructed WaitStop.
KeyCheckOutcome Check(const WString& key, const WaitStop& stop = {}) {
    return CheckKeyWithGateway(key, LookUpGatewayRoute(), stop);
}

class CheckKeyWithGatewayTest : public ::testing::TestWithParam<GatewayCase> {
protected:
    // Built before each test body runs, so the prefix is set up before the FakeGateway starts.
    PrefixFixture prefix;
};

TEST_P(CheckKeyWithGatewayTest, MapsTheGatewayReply) {
    const GatewayCase& row = GetParam();
    FakeGateway gateway(row.reply);
    // With nothing listening, the check returns Unanswered, and the reply mapping would go
    // untested.
    ASSERT_TRUE(gateway.Listening());
    // The key holds an inner space, so the header check below proves the key arrives unaltered and
    // is not cut at the space.
    const WString key = L"sk-test key-0042";

    EXPECT_EQ(Check(key), row.outcome);

    const std::vector<GatewayRequest> requests = gateway.Requests();
    // Exactly one request per check: the reply never causes a retry or a second call.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/v1/models");
    EXPECT_EQ(requests[0].apiKey, "sk-test key-0042");
    EXPECT_EQ(requests[0].anthropicVersion, "2023-06-01");
}

// Only 401 and 403 give Denied. A 200 JSON list decides by whether any id contains the searched
// text in any letter case; a list without such an id, or with no data member, gives NotDeepSeek.
// Bodies that are not JSON, empty bodies, HTML pages and the 404 and 500 replies all give
// Accepted, even when the text appears in the body.
INSTANTIATE_TEST_SUITE_P(
    Replies, CheckKeyWithGatewayTest,
    ::testing::Values(
        GatewayCase{"DeepSeekLowerCase", Reply(200, ModelList({"velm/glm-5.3-flash", "velm/deepseek-v4.1-flash"})),
                    KeyCheckOutcome::Accepted},
        GatewayCase{"DeepSeekUpperCase", Reply(200, ModelList({"VELM/DEEPSEEK-R2"})), KeyCheckOutcome::Accepted},
        GatewayCase{"OnlyOtherModels", Reply(200, ModelList({"claude-sonnet-5", "claude-haiku-5"})),
                    KeyCheckOutcome::NotDeepSeek},
        GatewayCase{"EmptyList", Reply(200, ModelList({})), KeyCheckOutcome::NotDeepSeek},
        GatewayCase{"NoDataMember", Reply(200, "{\"object\":\"list\"}"), KeyCheckOutcome::NotDeepSeek},
        GatewayCase{"BodyNotJson", Reply(200, "deepseek is here, but not as JSON"), KeyCheckOutcome::Accepted},
        GatewayCase{"PortalPage", Reply(200, "<html><body>Sign in to the deepseek Wi-Fi</body></html>", "text/html"),
                    KeyCheckOutcome::Accepted},
        GatewayCase{"EmptyBody", Reply(200, ""), KeyCheckOutcome::Accepted},
        GatewayCase{"Unauthorized", Reply(401, ModelList({"deepseek-v4"})), KeyCheckOutcome::Denied},
        GatewayCase{"Forbidden", Reply(403, "{\"error\":\"disabled\"}"), KeyCheckOutcome::Denied},
        GatewayCase{"NotFound", Reply(404, "{}"), KeyCheckOutcome::Accepted},
        GatewayCase{"ServerError", Reply(500, "oops"), KeyCheckOutcome::Accepted}),
    [](const ::testing::TestParamInfo<GatewayCase>& info) { return std::string(info.param.name); });

// For each redirect status the gateway sends a Location header that points at a second fake, one
// port higher, serving a list without the searched text. The check ends Accepted after one
// request, and the second fake receives nothing, so the key never goes to the host the redirect
// names.
TEST(CheckKeyWithGateway, RedirectsAreNotFollowedAndNoAnswer) {
    PrefixFixture prefix;
    const int otherPort = GatewayPort() + 1;
    for (int status : {301, 302, 307, 308}) {
        SCOPED_TRACE(status);
        // Both fakes are made inside the loop, so each status starts with empty request logs.
        FakeGateway elsewhere(Reply(200, ModelList({"claude-only"})), otherPort);
        GatewayReply redirect = Reply(status, "");
        redirect.location = "http://127.0.0.1:" + std::to_string(otherPort) + "/v1/models";
        FakeGateway gateway(redirect);
        EXPECT_EQ(Check(L"sk-must-stay-home"), KeyCheckOutcome::Accepted);
        EXPECT_EQ(gateway.Requests().size(), 1u);
        EXPECT_TRUE(elsewhere.Requests().empty()) << "the key reached the host the redirect named";
    }
}

// There is no FakeGateway and no PrefixFixture here, so nothing answers on the route and the
// outcome is Unanswered rather than Denied.
TEST(CheckKeyWithGateway, NoGatewayListeningLetsTheApplyGoOnUnanswered) {
    EXPECT_EQ(Check(L"sk-nobody-listens"), KeyCheckOutcome::Unanswered);
}

// Stop waiting ends the wait for a gateway that takes its time, at once.
TEST(CheckKeyWithGateway, StopWaitingEndsTheWaitAtOnce) {
    GatewayReply slow = Reply(200, ModelList({"deepseek-v4"}));
    // The reply is delayed 6000 ms while the stop event is set after about 300 ms; finishing
    // within 1500 ms shows that the event ended the wait, not the reply.
    slow.delayMs = 6000;
    FakeGateway gateway(slow);
    // The event is manual-reset and starts unsignalled, so once it is set it stays signalled until
    // the check sees it.
    const KernelHandle stop(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::thread user([&stop] {
        Sleep(300);
        SetEvent(stop.Get());
    });
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(Check(L"sk-slow-gateway", {stop.Get(), nullptr}), KeyCheckOutcome::Stopped);
    EXPECT_LT(GetTickCount64() - start, 1500u) << "the wait went on after Stop waiting";
    // The thread holds the event by reference, so it is joined before the handle goes out of
    // scope.
    user.join();
}

// Gateways name the model's window in their own ways; only the entry of
// Claude Code's model counts.
TEST(ReportedContextWindow, ReadsTheWindowOfClaudeCodesModel) {
    // The four field names are each read from the entry whose id is the model. Another model's
    // entry, a missing field, a string value or a body that is not JSON all give 0.
    const std::string model(GatewayModelId);
    const struct {
        const char* name;
        std::string list;
        unsigned long long window;
    } cases[] = {
        {"max_input_tokens", "{\"data\":[{\"id\":\"" + model + "\",\"max_input_tokens\":131072}]}", 131072},
        {"context_window", "{\"data\":[{\"id\":\"" + model + "\",\"context_window\":65536}]}", 65536},
        {"context_length", "{\"data\":[{\"id\":\"" + model + "\",\"context_length\":32768}]}", 32768},
        {"max_model_len", "{\"data\":[{\"id\":\"" + model + "\",\"max_model_len\":16384}]}", 16384},
        {"another model's", "{\"data\":[{\"id\":\"velm/glm-5.3-flash\",\"context_length\":8192}]}", 0},
        {"none reported", ModelList({model}), 0},
        {"not a number", "{\"data\":[{\"id\":\"" + model + "\",\"context_length\":\"128k\"}]}", 0},
        {"no JSON", "<html>portal</html>", 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ReportedContextWindow(row.list, model), row.window);
    }
}

}  // namespace
