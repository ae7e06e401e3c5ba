// The real WinHTTP under Wine against gateway stand-ins on 127.0.0.1.
#include "host/gateway_request.h"

#include "engine/gateway_profile.h"
#include "support/fake_gateway.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <winhttp.h>

namespace {

// Wide form of the gateway's messages endpoint; the first test checks that the gateway receives
// its path and its query separately.
WString MessagesUrl() { return Utf8ToWide(Utf8String(GatewayBaseUrl) + "/v1/messages?beta=true"); }

// Sent with every Post; the first test checks that the key and version values arrive unchanged.
const std::vector<HttpHeader> Headers = {
    {L"x-api-key", L"sk-proof-0042"}, {L"anthropic-version", L"2023-06-01"}, {L"content-type", L"application/json"}};

// The deadline passed on is absolute, as a tick count, so Post(1000) asks for everything to be
// over one second from now. The last argument names the event that the first test expects to find
// in the body.
HttpExchange Post(unsigned long withinMs = 5000, const HttpRoute& route = {}) {
    return PostToGateway(MessagesUrl(), Headers, "{\"model\":\"m\"}", route, GetTickCount64() + withinMs,
                         {"message_stop"});
}

TEST(PostToGateway, SendsWhatItIsGivenAndReadsTheStreamToItsEnd) {
    FakeGateway gateway(200, "{}");
    const HttpExchange exchange = Post();
    EXPECT_EQ(exchange.error, 0u);
    EXPECT_EQ(exchange.status, 200);
    EXPECT_NE(exchange.body.find("event: message_stop"), Utf8String::npos);
    const std::vector<GatewayRequest> requests = gateway.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/v1/messages");
    EXPECT_EQ(requests[0].query, "beta=true");
    EXPECT_EQ(requests[0].apiKey, "sk-proof-0042");
    EXPECT_EQ(requests[0].anthropicVersion, "2023-06-01");
    EXPECT_EQ(requests[0].body, "{\"model\":\"m\"}");
}

// Each status gets its own pair of fake gateways: one on the next port, and a gateway whose
// redirect points there. The exchange must end with the redirect's own status, and the second
// gateway must receive no request, so neither the request nor its key went on.
TEST(PostToGateway, ARedirectIsNeitherFollowedNorGivenTheKey) {
    const int otherPort = GatewayPort() + 1;
    for (const int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        FakeGateway elsewhere(Reply(200, "{}"), otherPort);
        GatewayReply redirect = Reply(status, "");
        redirect.location = "http://127.0.0.1:" + std::to_string(otherPort) + "/v1/messages?beta=true";
        FakeGateway gateway({{"/v1/messages", redirect}}, Reply(404, "{}"));
        EXPECT_EQ(Post().status, status);
        EXPECT_TRUE(elsewhere.Requests().empty()) << "the key reached the host the redirect named";
    }
}

// The reply waits 4000 ms against a 1000 ms deadline. Finishing under 3000 ms leaves room for a
// slow machine and still shows that the wait did not run its course.
TEST(PostToGateway, TheDeadlineEndsASlowAnswer) {
    GatewayReply slow = StreamedReply("late");
    slow.delayMs = 4000;
    FakeGateway gateway({{"/v1/messages", slow}}, Reply(404, "{}"));
    const ULONGLONG start = GetTickCount64();
    const HttpExchange exchange = Post(1000);
    EXPECT_EQ(exchange.error, static_cast<unsigned long>(ERROR_WINHTTP_TIMEOUT));
    EXPECT_LT(GetTickCount64() - start, 3000u);
}

// No FakeGateway is made here, so nothing answers on the gateway port.
TEST(PostToGateway, NothingListeningIsARefusedConnection) {
    EXPECT_EQ(Post().error, static_cast<unsigned long>(ERROR_WINHTTP_CANNOT_CONNECT));
}

// The PAC script is served two ports above the gateway and names one proxy for every URL. The rows
// show that a PAC URL outranks a fixed proxy.
TEST(WindowsRouteFor, TakesTheProxyThatTheWindowsSettingsChoose) {
    const int pacPort = GatewayPort() + 2;
    FakeGateway pacServer(
        {{"/proxy.pac", Reply(200, "function FindProxyForURL(url, host) { return \"PROXY 127.0.0.1:3999\"; }",
                              "application/x-ns-proxy-autoconfig")}},
        Reply(404, ""), pacPort);
    const std::string pacUrl = "http://127.0.0.1:" + std::to_string(pacPort) + "/proxy.pac";
    struct Case {
        const char* name;
        WindowsProxySettings settings;
        const wchar_t* proxy;
    } cases[] = {
        {"none", {"", "", ""}, L""},
        {"a fixed one", {"127.0.0.1:3128", "<local>", ""}, L"127.0.0.1:3128"},
        {"one that PAC chooses", {"", "", pacUrl}, L"127.0.0.1:3999"},
        {"PAC before the fixed one", {"127.0.0.1:3128", "", pacUrl}, L"127.0.0.1:3999"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row's settings last only for its own iteration.
        const ScopedWindowsProxy windows(row.settings);
        EXPECT_EQ(WindowsRouteFor(MessagesUrl(), 5000).proxy, row.proxy);
    }
}

// The last setting is on and there is nothing to discover. Given 1000 ms, the lookup must return
// within 3000 ms and fall back to the fixed proxy.
TEST(WindowsRouteFor, AutoDetectWithNothingToFindIsWaitedForOnlySoLong) {
    const ScopedWindowsProxy windows({"127.0.0.1:3128", "", "", true});
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(WindowsRouteFor(MessagesUrl(), 1000).proxy, L"127.0.0.1:3128");
    EXPECT_LT(GetTickCount64() - start, 3000u);
}

}  // namespace
