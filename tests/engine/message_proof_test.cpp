// The proof under Wine's real WinHTTP, against gateway stand-ins that answer
// as gateways do when a message cannot get through.
#include "engine/message_proof.h"

#include "engine/claude_code_settings.h"
#include "engine/gateway_profile.h"
#include "support/fake_gateway.h"
#include "support/fake_proxy.h"
#include "support/json_document.h"
#include "support/test_support.h"
#include "support/tls_front.h"

#include <gtest/gtest.h>

#include <map>

#include <winhttp.h>

namespace {

const char* CauseName(ProofCause cause) {
    static const char* const names[] = {"Answered",      "NoBalance",         "ModelNotEnabled",      "BetaRefused",
                                        "HeaderRefused", "RateLimited",       "Overloaded",           "ServerError",
                                        "Refused",       "Redirected",        "NameNotFound",         "ConnectionRefused",
                                        "TimedOut",      "CertificateUntrusted", "CertificateNameMismatch",
                                        "ProxyNeedsSignIn", "ProxyUnsupported", "NoAnswer", "NoProperAnswer"};
    return names[static_cast<int>(cause)];
}

const std::string CodeModel(GatewayModelId);
const std::string FlashModel(GatewayModelList[0]);
const std::string GlmModel(GatewayModelList[1]);

std::string Model(const GatewayRequest& request) { return ParseJson(request.body).value("model", ""); }
bool ByClaudeCode(const GatewayRequest& request) { return !request.authorization.empty(); }

GatewayReply Answered(const GatewayRequest&) { return StreamedReply("OK"); }

GatewayResponder Always(GatewayReply reply) {
    return [reply](const GatewayRequest&) { return reply; };
}

GatewayReply WithHeader(GatewayReply reply, std::string name, std::string value) {
    reply.headers.emplace_back(std::move(name), std::move(value));
    return reply;
}

// One row: how the gateway answers a message, and what each of the three
// test messages then meets: Claude Code's, and Claude Desktop's two.
struct ProofCase {
    const char* name;
    GatewayResponder messages;
    ProofCause claudeCode;
    ProofCause flash;
    ProofCause glm;
    unsigned long retryAfter = 0;
};

std::vector<ProofCase> Cases() {
    const GatewayReply stalled = Reply(200, "event: message_start\ndata: {}\n\n", "text/event-stream");
    const GatewayReply errorEvent =
        Reply(200, "event: error\ndata: " + ErrorBody("overloaded_error", "Overloaded") + "\n\n", "text/event-stream");
    std::string deltas = "event: message_start\ndata: {}\n\n";
    while (deltas.size() < 3 * 1024 * 1024) {
        deltas += "event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"index\":0,\"delta\":"
                  "{\"type\":\"text_delta\",\"text\":\"and so on\"}}\n\n";
    }
    const GatewayReply endless = Reply(200, deltas, "text/event-stream");
    const GatewayReply errorThenStop =
        Reply(200, "event: error\ndata: " + ErrorBody("overloaded_error", "Overloaded") +
                       "\n\nevent: message_stop\ndata: {\"type\":\"message_stop\"}\n\n",
              "text/event-stream");
    return {
        {"every message answered", Answered, ProofCause::Answered, ProofCause::Answered, ProofCause::Answered},
        {"no balance", Always(Reply(402, ErrorBody("billing_error", "Insufficient Balance"))), ProofCause::NoBalance,
         ProofCause::NoBalance, ProofCause::NoBalance},
        // The type decides before the words.
        {"a rate limit that speaks of a quota",
         Always(WithHeader(Reply(429, ErrorBody("rate_limit_error", "Daily quota exceeded")), "retry-after", "60")),
         ProofCause::RateLimited, ProofCause::RateLimited, ProofCause::RateLimited, 60},
        {"a 402 whatever its words", Always(Reply(402, "{\"error\":{\"message\":\"Payment required\"}}")),
         ProofCause::NoBalance, ProofCause::NoBalance, ProofCause::NoBalance},
        {"a budget exceeded",
         Always(Reply(422, "{\"error\":{\"message\":\"Budget has been exceeded\",\"type\":\"budget_exceeded\"}}")),
         ProofCause::NoBalance, ProofCause::NoBalance, ProofCause::NoBalance},
        {"one model not enabled",
         [](const GatewayRequest& request) {
             if (Model(request) != GlmModel) return StreamedReply("OK");
             return Reply(400, ErrorBody("invalid_request_error", "model " + GlmModel + " is not enabled for this key"));
         },
         ProofCause::Answered, ProofCause::Answered, ProofCause::ModelNotEnabled},
        {"models not found", Always(Reply(404, ErrorBody("not_found_error", "model: unknown"))),
         ProofCause::ModelNotEnabled, ProofCause::ModelNotEnabled, ProofCause::ModelNotEnabled},
        {"anthropic-beta refused",
         Always(Reply(400, ErrorBody("invalid_request_error", "Unexpected value for the `anthropic-beta` header"))),
         ProofCause::BetaRefused, ProofCause::BetaRefused, ProofCause::BetaRefused},
        {"Bearer refused",
         [](const GatewayRequest& request) {
             if (!ByClaudeCode(request)) return StreamedReply("OK");
             return Reply(401, ErrorBody("authentication_error", "invalid x-api-key"));
         },
         ProofCause::HeaderRefused, ProofCause::Answered, ProofCause::Answered},
        {"x-api-key refused",
         [](const GatewayRequest& request) {
             if (ByClaudeCode(request)) return StreamedReply("OK");
             return Reply(403, ErrorBody("permission_error", "use Authorization"));
         },
         ProofCause::Answered, ProofCause::HeaderRefused, ProofCause::HeaderRefused},
        {"rate-limited", Always(WithHeader(Reply(429, ErrorBody("rate_limit_error", "Too many requests")), "retry-after", "30")),
         ProofCause::RateLimited, ProofCause::RateLimited, ProofCause::RateLimited, 30},
        {"overloaded", Always(Reply(529, ErrorBody("overloaded_error", "Overloaded"))), ProofCause::Overloaded,
         ProofCause::Overloaded, ProofCause::Overloaded},
        {"unavailable", Always(Reply(503, "Service Unavailable", "text/plain")), ProofCause::Overloaded,
         ProofCause::Overloaded, ProofCause::Overloaded},
        {"a server error", Always(Reply(500, ErrorBody("api_error", "Internal server error"))),
         ProofCause::ServerError, ProofCause::ServerError, ProofCause::ServerError},
        {"an error event in the stream", Always(errorEvent), ProofCause::Overloaded, ProofCause::Overloaded,
         ProofCause::Overloaded},
        {"a stream that stops short", Always(stalled), ProofCause::NoProperAnswer, ProofCause::NoProperAnswer,
         ProofCause::NoProperAnswer},
        {"a stream that goes on without end", Always(endless), ProofCause::NoProperAnswer, ProofCause::NoProperAnswer,
         ProofCause::NoProperAnswer},
        // The client fails there too.
        {"an error event before the end", Always(errorThenStop), ProofCause::Overloaded, ProofCause::Overloaded,
         ProofCause::Overloaded},
        {"a portal's redirect", Always(WithHeader(Reply(302, ""), "location", "http://127.0.0.1:1/login")),
         ProofCause::Redirected, ProofCause::Redirected, ProofCause::Redirected},
        {"some other refusal", Always(Reply(418, "no")), ProofCause::Refused, ProofCause::Refused, ProofCause::Refused},
    };
}

class MessageProofTest : public ::testing::Test {
protected:
    PrefixFixture prefix;
    WString claudeFolder = prefix.Track(prefix.profile + L"\\.claude");
};

TEST_F(MessageProofTest, EachClientsMessageMeetsWhatTheGatewaySays) {
    for (const ProofCase& row : Cases()) {
        SCOPED_TRACE(row.name);
        FakeGateway gateway(row.messages, GatewayPort());
        const std::vector<ProofResult> results = MessageProof(L"sk-proof-0042", {}, LookUpGatewayRoute()).Results();
        ASSERT_EQ(results.size(), 3u);
        const ProofCause expected[] = {row.claudeCode, row.flash, row.glm};
        const std::string models[] = {CodeModel, FlashModel, GlmModel};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(results[i].client, i == 0 ? ProofClient::ClaudeCode : ProofClient::ClaudeDesktop);
            EXPECT_EQ(results[i].model, models[i]);
            EXPECT_STREQ(CauseName(results[i].cause), CauseName(expected[i])) << results[i].model;
            if (expected[i] == ProofCause::RateLimited) {
                EXPECT_EQ(results[i].retryAfterSeconds, row.retryAfter);
            }
        }
        EXPECT_EQ(AllAnswered(results), row.claudeCode == ProofCause::Answered && row.flash == ProofCause::Answered &&
                                            row.glm == ProofCause::Answered);
    }
}

// Each message is the one its client sends: Claude Code's with its Bearer
// key and model, Claude Desktop's with x-api-key for each of its models;
// streamed, small, and nothing else carries the key.
TEST_F(MessageProofTest, SendsWhatEachClientSends) {
    FakeGateway gateway(Answered, GatewayPort());
    MessageProof(L"sk-proof-0042", {}, LookUpGatewayRoute()).Results();
    std::map<std::string, GatewayRequest> byModelAndClient;
    for (const GatewayRequest& request : gateway.Requests()) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/v1/messages");
        EXPECT_EQ(request.query, "beta=true");
        EXPECT_EQ(request.anthropicVersion, "2023-06-01");
        const Json body = ParseJson(request.body);
        EXPECT_EQ(body.value("stream", false), true);
        EXPECT_EQ(body.value("max_tokens", 0), ProofMaxTokens);
        byModelAndClient[(ByClaudeCode(request) ? "code " : "desktop ") + Model(request)] = request;
    }
    ASSERT_EQ(byModelAndClient.size(), 3u);
    const GatewayRequest& code = byModelAndClient["code " + CodeModel];
    EXPECT_EQ(code.authorization, "Bearer sk-proof-0042");
    EXPECT_FALSE(code.hasApiKey);
    for (const std::string& model : {FlashModel, GlmModel}) {
        const GatewayRequest& desktop = byModelAndClient["desktop " + model];
        EXPECT_EQ(desktop.apiKey, "sk-proof-0042") << model;
    }
}

TEST_F(MessageProofTest, NothingListeningIsARefusedConnectionForEveryClient) {
    for (const ProofResult& result : MessageProof(L"sk-proof-0042", {}, LookUpGatewayRoute()).Results()) {
        EXPECT_STREQ(CauseName(result.cause), "ConnectionRefused") << result.model;
    }
}

bool Carries(const std::vector<std::string>& heads, const std::string& header) {
    for (const std::string& head : heads) {
        if (head.find(header) == std::string::npos) return false;
    }
    return !heads.empty();
}

// Claude Code goes by its own proxy variables and never by the Windows
// settings; Claude Desktop by the Windows settings only.
TEST_F(MessageProofTest, EachClientGoesItsOwnWay) {
    FakeGateway gateway(Answered, GatewayPort());
    FakeProxy claudeCodeProxy(GatewayPort() + 3);
    FakeProxy windowsProxy(GatewayPort() + 4);
    const ScopedWindowsProxy windows({windowsProxy.Address(), "", ""});
    const std::vector<ProofResult> results =
        MessageProof(L"sk-proof-0042", {Utf8ToWide("http://" + claudeCodeProxy.Address()), L""}, LookUpGatewayRoute()).Results();
    ASSERT_EQ(results.size(), 3u);
    for (const ProofResult& result : results) EXPECT_STREQ(CauseName(result.cause), "Answered") << result.model;
    EXPECT_EQ(results[0].proxy, Utf8ToWide(claudeCodeProxy.Address()));
    EXPECT_EQ(results[1].proxy, Utf8ToWide(windowsProxy.Address()));
    EXPECT_EQ(claudeCodeProxy.Requests().size(), 1u);
    EXPECT_TRUE(Carries(claudeCodeProxy.Requests(), "Bearer sk-proof-0042"));
    EXPECT_EQ(windowsProxy.Requests().size(), 2u);
    EXPECT_TRUE(Carries(windowsProxy.Requests(), "x-api-key: sk-proof-0042"));
}

TEST_F(MessageProofTest, AProxyThatAsksForASignInIsNamed) {
    FakeGateway gateway(Answered, GatewayPort());
    FakeProxy windowsProxy(GatewayPort() + 4, true);
    const ScopedWindowsProxy windows({windowsProxy.Address(), "", ""});
    const std::vector<ProofResult> results = MessageProof(L"sk-proof-0042", {}, LookUpGatewayRoute()).Results();
    ASSERT_EQ(results.size(), 3u);
    EXPECT_STREQ(CauseName(results[0].cause), "Answered") << "Claude Code went its own way";
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_STREQ(CauseName(results[i].cause), "ProxyNeedsSignIn") << results[i].model;
        EXPECT_EQ(results[i].proxy, Utf8ToWide(windowsProxy.Address()));
    }
}

// The gateway stand-in behind TLS, with a certificate from the authority
// the test prefix trusts, from one it does not, or for another name.
class HttpsGatewayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { prepared = PrepareTestCertificates(Folder()); }
    static WString Folder() { return HelperPath(L"tls"); }
    static inline bool prepared = false;
};

TEST_F(HttpsGatewayTest, OnlyACertificateTheMachineTrustsForTheGatewaysNameGetsTheMessage) {
    ASSERT_TRUE(prepared) << "openssl or the trust of the test authority failed";
    const int port = GatewayPort() + 6;
    const WString url = L"https://localhost:" + std::to_wstring(port) + L"/v1/messages?beta=true";
    FakeProxy proxy(GatewayPort() + 4);
    const struct {
        const char* certificate;
        bool throughProxy;
        bool trusted;
    } cases[] = {
        {"localhost", false, true},
        {"localhost", true, true},
        {"stranger", false, false},
        {"stranger", true, false},
        // Wine's WinHTTP says no more than that the certificate failed; the
        // mismatch is told where WinHTTP names it (its error 12038, or the
        // secure-failure callback's CERT_CN_INVALID flag, as the WinHTTP
        // status-callback documentation describes).
        {"elsewhere", false, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.certificate) + (row.throughProxy ? " through a proxy" : ""));
        FakeGateway gateway(Answered, GatewayPort() + 7);
        const TlsFront front(Folder(), row.certificate, port, GatewayPort() + 7);
        ASSERT_TRUE(front.Listening());
        const size_t tunnels = proxy.Requests().size();
        const HttpRoute route{row.throughProxy ? Utf8ToWide(proxy.Address()) : L"", L""};
        const HttpExchange exchange = PostToGateway(url, {{L"x-api-key", L"sk-proof-0042"}}, "{\"stream\":true}",
                                                    route, GetTickCount64() + 10000, {"message_stop"});
        const ProofCause cause = ClassifyExchange(exchange).cause;
        if (row.trusted) {
            EXPECT_STREQ(CauseName(cause), "Answered");
            EXPECT_EQ(gateway.Requests().size(), 1u);
        } else {
            EXPECT_TRUE(cause == ProofCause::CertificateUntrusted || cause == ProofCause::CertificateNameMismatch)
                << CauseName(cause);
            EXPECT_TRUE(gateway.Requests().empty()) << "the key went over a connection that was not trusted";
        }
        // Wine 8's WinHTTP repeats the request's own headers in CONNECT, so
        // what else the proxy saw there is not checked.
        if (row.throughProxy) {
            ASSERT_EQ(proxy.Requests().size(), tunnels + 1);
            EXPECT_EQ(proxy.Requests().back().rfind("CONNECT localhost:" + std::to_string(port), 0), 0u);
        }
    }
}

// Failures that Wine's WinHTTP does not tell apart, as Windows reports them.
TEST(ClassifyExchange, NamesEachWayThatFoundNoAnswer) {
    const struct {
        unsigned long error;
        unsigned long flags;
        ProofCause cause;
    } cases[] = {
        {ERROR_WINHTTP_NAME_NOT_RESOLVED, 0, ProofCause::NameNotFound},
        {ERROR_WINHTTP_CANNOT_CONNECT, 0, ProofCause::ConnectionRefused},
        {ERROR_WINHTTP_TIMEOUT, 0, ProofCause::TimedOut},
        {ERROR_WINHTTP_SECURE_CERT_CN_INVALID, 0, ProofCause::CertificateNameMismatch},
        {ERROR_WINHTTP_SECURE_FAILURE, WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID, ProofCause::CertificateNameMismatch},
        {ERROR_WINHTTP_SECURE_FAILURE, WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA, ProofCause::CertificateUntrusted},
        {ERROR_WINHTTP_SECURE_INVALID_CA, 0, ProofCause::CertificateUntrusted},
        {ERROR_WINHTTP_SECURE_CHANNEL_ERROR, 0, ProofCause::CertificateUntrusted},
        {ERROR_WINHTTP_INTERNAL_ERROR, 0, ProofCause::NoAnswer},
    };
    for (const auto& row : cases) {
        HttpExchange exchange;
        exchange.error = row.error;
        exchange.secureFlags = row.flags;
        EXPECT_STREQ(CauseName(ClassifyExchange(exchange).cause), CauseName(row.cause)) << row.error;
    }
}

TEST(BypassedByWindows, ReadsTheBypassListAsWindowsWritesIt) {
    const struct {
        const wchar_t* list;
        const char* host;
        bool bypassed;
    } cases[] = {
        {L"", "gateway.velmora.ai", false},
        {L"gateway.velmora.ai", "gateway.velmora.ai", true},
        {L"GATEWAY.velmora.ai", "gateway.velmora.ai", true},
        {L"*.velmora.ai", "gateway.velmora.ai", true},
        {L"*.velmora.ai", "velmora.ai", false},
        {L"intranet;127.0.0.*;<local>", "127.0.0.1", true},
        {L"<local>", "gateway", true},
        {L"<local>", "gateway.velmora.ai", false},
        {L"other.example; gateway.velmora.ai:443", "gateway.velmora.ai", true},
        {L"http://gateway.velmora.ai", "gateway.velmora.ai", true},
        {L"gateway.velmora", "gateway.velmora.ai", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(Narrow(row.list) + " / " + row.host);
        EXPECT_EQ(BypassedByWindows(row.list, row.host), row.bypassed);
    }
}

TEST(RouteForClaudeCode, FollowsClaudeCodesProxyVariables) {
    struct Case {
        const char* name;
        ProxyVariables variables;
        std::string_view host;
        const wchar_t* proxy;
        ProofCause cause;
    } cases[] = {
        {"none", {L"", L""}, "gateway.velmora.ai", L"", ProofCause::Answered},
        {"an http proxy", {L"http://proxy.example:8080", L""}, "gateway.velmora.ai", L"proxy.example:8080",
         ProofCause::Answered},
        {"a path after it", {L"HTTP://proxy.example:8080/", L""}, "gateway.velmora.ai", L"proxy.example:8080",
         ProofCause::Answered},
        {"kept direct by name", {L"http://p:1", L"localhost,gateway.velmora.ai"}, "gateway.velmora.ai", L"",
         ProofCause::Answered},
        {"kept direct by domain", {L"http://p:1", L" .velmora.ai"}, "gateway.velmora.ai", L"", ProofCause::Answered},
        {"kept direct by a domain with a port", {L"http://p:1", L"velmora.ai:443"}, "gateway.velmora.ai", L"",
         ProofCause::Answered},
        {"kept direct for all", {L"http://p:1", L"*"}, "gateway.velmora.ai", L"", ProofCause::Answered},
        {"another domain only", {L"http://p:1", L"notvelmora.ai,example.com"}, "gateway.velmora.ai", L"p:1",
         ProofCause::Answered},
        {"SOCKS", {L"socks5://p:1080", L""}, "gateway.velmora.ai", L"", ProofCause::ProxyUnsupported},
        {"no scheme", {L"proxy.example:8080", L""}, "gateway.velmora.ai", L"", ProofCause::ProxyUnsupported},
        {"credentials", {L"http://me:secret@proxy.example:8080", L""}, "gateway.velmora.ai", L"",
         ProofCause::ProxyNeedsSignIn},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const ClaudeCodeRoute route = RouteForClaudeCode(row.variables, row.host);
        EXPECT_EQ(route.route.proxy, row.proxy);
        EXPECT_STREQ(CauseName(route.cause), CauseName(row.cause));
    }
}

// What Windows names for an https address, as the one proxy Claude Code
// could be given.
TEST(ProxyForHttps, TakesTheOneProxyForHttpsAddresses) {
    const struct {
        const wchar_t* list;
        const wchar_t* proxy;
    } cases[] = {
        {L"proxy.example:8080", L"proxy.example:8080"},
        {L"http://proxy.example:8080", L"proxy.example:8080"},
        {L"http=plain:80;https=secure:8443", L"secure:8443"},
        {L"HTTPS=secure:8443", L"secure:8443"},
        {L"http=plain:80", L""},
        {L"socks=s:1080", L""},
        {L"https://p:443", L""},
        {L"me:secret@p:8080", L""},
        {L"first:1 second:2", L"first:1"},
        {L"", L""},
    };
    for (const auto& row : cases) EXPECT_EQ(ProxyForHttps(row.list), row.proxy) << Narrow(row.list);
}

TEST_F(MessageProofTest, ClaudeCodesProxyComesFromItsSettingsBeforeTheEnvironment) {
    const ScopedVariable https(L"HTTPS_PROXY", L"http://from-environment:1");
    const ScopedVariable http(L"HTTP_PROXY", L"http://plain-environment:2");
    const ScopedVariable none(L"NO_PROXY", L"example.com");
    EXPECT_EQ(ClaudeCodeProxyVariables().proxy, L"http://from-environment:1");
    EXPECT_EQ(ClaudeCodeProxyVariables().noProxy, L"example.com");
    prefix.MakeFile(ClaudeCodeSettingsPath(),
                    "{\"env\": {\"HTTP_PROXY\": \"http://from-settings:3\", \"NO_PROXY\": \"velmora.ai\"}}");
    EXPECT_EQ(ClaudeCodeProxyVariables().proxy, L"http://from-settings:3");
    EXPECT_EQ(ClaudeCodeProxyVariables().noProxy, L"velmora.ai");
}

TEST_F(MessageProofTest, AProxyTheProofCannotTakeIsNamedWithoutItsCredentials) {
    FakeGateway gateway(Answered, GatewayPort());
    const std::vector<ProofResult> results =
        MessageProof(L"sk-proof-0042", {L"http://me:secret@proxy.example:8080", L""}, LookUpGatewayRoute()).Results();
    EXPECT_STREQ(CauseName(results[0].cause), "ProxyNeedsSignIn");
    EXPECT_EQ(results[0].proxy, L"http://proxy.example:8080");
    EXPECT_STREQ(CauseName(results[1].cause), "Answered") << "Claude Desktop does not take Claude Code's way";
    // A password may hold an '@': the host starts after the last one.
    const std::vector<ProofResult> twice =
        MessageProof(L"sk-proof-0042", {L"http://alice:s3cr@t-pass@host.example:3128/", L""}, LookUpGatewayRoute()).Results();
    EXPECT_EQ(twice[0].proxy, L"http://host.example:3128/");
}

}  // namespace
