#pragma once
// The proof that each client's next message gets through: the request that
// Claude Code and Claude Desktop will send, sent once, by the path each of
// them takes, beside the writes of an Apply.
#include "host/gateway_request.h"
#include "host/text_files.h"

#include <memory>
#include <string_view>
#include <vector>

// The whole proof ends within this time.
inline constexpr unsigned long ProofTimeLimitMs = 20000;
inline constexpr int ProofMaxTokens = 16;

enum class ProofClient { ClaudeCode, ClaudeDesktop };

// What stood in the way of one request, or that it was answered.
enum class ProofCause {
    Answered,
    NoBalance,
    ModelNotEnabled,
    BetaRefused,
    HeaderRefused,
    RateLimited,
    Overloaded,
    ServerError,
    // Any other refusal, or an answer that was not the Messages API's.
    Refused,
    // A redirect, not followed: the key goes only to the gateway's origin.
    Redirected,
    NameNotFound,
    ConnectionRefused,
    TimedOut,
    CertificateUntrusted,
    CertificateNameMismatch,
    ProxyNeedsSignIn,
    // A SOCKS proxy, or a proxy value without its scheme.
    ProxyUnsupported,
    NoAnswer,
    // An answer that broke off, or went on without its end.
    NoProperAnswer,
};

struct ProofResult {
    ProofClient client = ProofClient::ClaudeCode;
    Utf8String model;
    ProofCause cause = ProofCause::NoAnswer;
    unsigned long elapsedMs = 0;
    // For RateLimited: seconds until the gateway takes messages again; 0
    // when it did not say.
    unsigned long retryAfterSeconds = 0;
    int status = 0;
    // The proxy the request went through; empty when direct.
    WString proxy;
};

// Claude Code's way out: the proxy its HTTPS_PROXY (or HTTP_PROXY) names and
// the hosts its NO_PROXY keeps direct.
struct ProxyVariables {
    WString proxy;
    WString noProxy;
};

// What the Claude Code settings' env holds of them, then the environment.
ProxyVariables ClaudeCodeProxyVariables();

// The route Claude Code takes to host. cause is ProxyUnsupported or
// ProxyNeedsSignIn where the proof cannot take the same way.
struct ClaudeCodeRoute {
    HttpRoute route;
    ProofCause cause = ProofCause::Answered;
};
ClaudeCodeRoute RouteForClaudeCode(const ProxyVariables& variables, std::string_view host);

// What one exchange tells of a client's next message.
ProofResult ClassifyExchange(const HttpExchange& exchange);

// Whether the Windows proxy settings' bypass list sends host direct: its
// entries with '*' wildcards, and <local> for a name without a dot.
bool BypassedByWindows(const WString& bypassList, std::string_view host);

// Whether the request found no way to the gateway: a name, a connection or
// an answer that never came.
bool PathFailed(ProofCause cause);

// The one proxy "host:port" that a WinHTTP proxy list gives an https
// address; empty when it names none that Claude Code could take.
WString ProxyForHttps(const WString& proxyList);

// proxy ("host:port") as Claude Code's HTTPS_PROXY takes it: with its
// scheme, since a value without one leaves it hanging.
WString HttpsProxyValue(const WString& proxy);

// What the search for a PAC or auto-detected proxy may take.
inline constexpr unsigned long ProxySearchMs = 4000;
// The Windows route to the gateway, looked up once from the start of an
// Apply for the key check and Claude Desktop's messages alike.
RouteLookup LookUpGatewayRoute();

enum class ProofScope {
    BothClients,
    ClaudeCode,
    // Claude Code's request through the proxy of the Windows settings; no
    // request where they name none.
    ClaudeCodeThroughWindowsProxy,
};

// Requests on their way: one for Claude Code's model and, for both
// clients, one for each of Claude Desktop's. Each runs on its own thread
// from the start, and one that outlives the time limit is left to end alone.
class MessageProof {
public:
    // windowsRoute: the way of Claude Desktop's messages, and of Claude
    // Code's through the Windows proxy.
    MessageProof(const WString& key, const ProxyVariables& claudeCode, const RouteLookup& windowsRoute,
                 ProofScope scope = ProofScope::BothClients);

    // Whether every request has its answer.
    bool Done() const;
    // Waits, with the window kept painted, until every request has its
    // answer or the time limit has passed; then the results, in order.
    std::vector<ProofResult> Results();

    struct Request;

private:
    struct Sent {
        std::shared_ptr<Request> request;
        KernelHandle thread;
    };
    void Send(const std::shared_ptr<Request>& request);

    std::vector<Sent> sent_;
    ULONGLONG deadline_ = 0;
};

bool AllAnswered(const std::vector<ProofResult>& results);
