#include "engine/message_proof.h"

#include "engine/claude_code_settings.h"
#include "engine/gateway_profile.h"
#include "host/json_text.h"
#include "host/responsive_wait.h"

#include <winhttp.h>

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

constexpr std::string_view MessagesPath = "/v1/messages?beta=true";
constexpr wchar_t AnthropicVersion[] = L"2023-06-01";

WString MessagesUrl() { return Utf8ToWide(Utf8String(GatewayBaseUrl) + Utf8String(MessagesPath)); }

Utf8String MessageBody(std::string_view model) {
    return "{\"model\":\"" + JsonEscape(model) + "\",\"max_tokens\":" + std::to_string(ProofMaxTokens) +
           ",\"stream\":true,\"messages\":[{\"role\":\"user\",\"content\":\"Reply with OK.\"}]}";
}

Utf8String Lowercase(std::string_view text) {
    Utf8String lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

bool Mentions(std::string_view text, std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(),
                       [text](std::string_view word) { return text.find(word) != std::string_view::npos; });
}

// The error a body carries: the Messages API's error.type, and the words of
// the whole body, lowercase, for gateways that answer in their own way.
struct GatewayError {
    Utf8String type;
    Utf8String words;
};

GatewayError ReadError(std::string_view body) {
    GatewayError error{{}, Lowercase(body)};
    // A stream's error event carries the same object after "data:".
    const size_t data = body.find("data:", body.find("event: error"));
    const std::string_view json = body.find("event: error") != std::string_view::npos && data != std::string_view::npos
                                      ? body.substr(data + 5, body.find('\n', data) - data - 5)
                                      : body;
    if (const std::optional<JsonValue> document = ParseJsonObject(json)) {
        const auto inner = document->find("error");
        if (inner != document->end()) error.type = JsonStringMember(*inner, "type");
    }
    return error;
}

// The types of a gateway that says the balance or budget ran out: the
// Messages API's, LiteLLM's and OpenAI's.
bool IsBillingType(std::string_view type) {
    return type == "billing_error" || type == "budget_exceeded" || type == "insufficient_quota";
}

unsigned long RetryAfterSeconds(const WString& header) {
    unsigned long seconds = 0;
    for (const wchar_t c : header) {
        if (c < L'0' || c > L'9' || seconds > 86400) return seconds;
        seconds = seconds * 10 + static_cast<unsigned long>(c - L'0');
    }
    return seconds;
}

ProofCause CauseOfRefusal(int status, const GatewayError& error) {
    if (status == 407) return ProofCause::ProxyNeedsSignIn;
    if (status >= 300 && status < 400) return ProofCause::Redirected;
    // The error's type decides before its words: a rate limit that speaks of
    // a quota is still a rate limit, with its time to wait.
    if (status == 402 || IsBillingType(error.type)) return ProofCause::NoBalance;
    if (status == 429 || error.type == "rate_limit_error") return ProofCause::RateLimited;
    if (status == 400 && Mentions(error.words, {"anthropic-beta"})) return ProofCause::BetaRefused;
    const bool aboutModel = error.type == "not_found_error" || Mentions(error.words, {"model"});
    if ((status == 400 || status == 403 || status == 404) && aboutModel) return ProofCause::ModelNotEnabled;
    if (status == 401 || status == 403 || error.type == "authentication_error") return ProofCause::HeaderRefused;
    if (status == 503 || status == 529 || error.type == "overloaded_error") return ProofCause::Overloaded;
    if (status >= 500 || error.type == "api_error") return ProofCause::ServerError;
    return ProofCause::Refused;
}

ProofCause CauseOfNoAnswer(const HttpExchange& exchange) {
    switch (exchange.error) {
        case ERROR_WINHTTP_NAME_NOT_RESOLVED: return ProofCause::NameNotFound;
        case ERROR_WINHTTP_CANNOT_CONNECT:
        case ERROR_WINHTTP_CONNECTION_ERROR: return ProofCause::ConnectionRefused;
        case ERROR_WINHTTP_TIMEOUT: return ProofCause::TimedOut;
        case ERROR_WINHTTP_SECURE_CERT_CN_INVALID: return ProofCause::CertificateNameMismatch;
        case ERROR_WINHTTP_SECURE_INVALID_CA:
        case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
        case ERROR_WINHTTP_SECURE_INVALID_CERT:
        case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
        case ERROR_WINHTTP_SECURE_FAILURE:
            return exchange.secureFlags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID
                       ? ProofCause::CertificateNameMismatch
                       : ProofCause::CertificateUntrusted;
        default: return ProofCause::NoAnswer;
    }
}

// A stream answered once it ends with its last event; an error event in it
// is a failure, even with an end after it, as the client reads it. One that
// breaks off, or goes on without end, is no proper answer.
ProofCause CauseOfStream(const HttpExchange& exchange) {
    if (exchange.body.find("event: error") != Utf8String::npos) {
        return CauseOfRefusal(exchange.status, ReadError(exchange.body));
    }
    if (exchange.body.find("message_stop") != Utf8String::npos) return ProofCause::Answered;
    return exchange.error == ERROR_WINHTTP_TIMEOUT ? ProofCause::TimedOut : ProofCause::NoProperAnswer;
}

// Whether NO_PROXY keeps host direct: "*", the host itself, or a domain it
// lies in, with or without a leading dot or a port.
bool KeptDirect(std::string_view noProxy, std::string_view host) {
    const Utf8String lowerHost = Lowercase(host);
    size_t at = 0;
    while (at <= noProxy.size()) {
        const size_t end = std::min(noProxy.find_first_of(", ", at), noProxy.size());
        Utf8String entry = Lowercase(noProxy.substr(at, end - at));
        at = end + 1;
        if (entry.empty()) continue;
        if (entry == "*") return true;
        if (entry.front() != '[') entry = entry.substr(0, entry.find(':'));
        if (!entry.empty() && entry.front() == '.') entry.erase(0, 1);
        if (lowerHost == entry) return true;
        if (lowerHost.size() > entry.size() && lowerHost.compare(lowerHost.size() - entry.size(), entry.size(), entry) == 0 &&
            lowerHost[lowerHost.size() - entry.size() - 1] == '.') {
            return true;
        }
    }
    return false;
}

// A proxy value as it may be shown: a user name and password never are.
// They end at the last '@' before the host, for a password may hold one.
WString WithoutCredentials(const WString& proxy) {
    const size_t scheme = proxy.find(L"://");
    const size_t start = scheme == WString::npos ? 0 : scheme + 3;
    const size_t authorityEnd = std::min(proxy.find_first_of(L"/?#", start), proxy.size());
    const size_t at = proxy.rfind(L'@', authorityEnd == 0 ? 0 : authorityEnd - 1);
    return at == WString::npos || at < start ? proxy : proxy.substr(0, start) + proxy.substr(at + 1);
}

WString EnvironmentValue(const wchar_t* name) {
    wchar_t buffer[2048];
    const DWORD length = GetEnvironmentVariableW(name, buffer, ARRAYSIZE(buffer));
    return length > 0 && length < ARRAYSIZE(buffer) ? WString(buffer, length) : WString();
}

// The first of names that settings' env or the environment sets.
WString FirstSet(const JsonValue& env, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const Utf8String value = JsonStringMember(env, name);
        if (!value.empty()) return Utf8ToWide(value);
    }
    for (const char* name : names) {
        const WString value = EnvironmentValue(Utf8ToWide(name).c_str());
        if (!value.empty()) return value;
    }
    return {};
}

}  // namespace

ProxyVariables ClaudeCodeProxyVariables() {
    const std::optional<JsonValue> settings = ParseJsonObject(ReadUtf8File(ClaudeCodeSettingsPath()));
    JsonValue env = JsonValue::object();
    if (settings && settings->contains("env") && (*settings)["env"].is_object()) env = (*settings)["env"];
    return {FirstSet(env, {"HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy"}),
            FirstSet(env, {"NO_PROXY", "no_proxy"})};
}

ClaudeCodeRoute RouteForClaudeCode(const ProxyVariables& variables, std::string_view host) {
    const Utf8String proxy = WideToUtf8(variables.proxy);
    if (proxy.empty() || KeptDirect(WideToUtf8(variables.noProxy), host)) return {};
    const size_t scheme = proxy.find("://");
    const Utf8String lowerScheme = scheme == Utf8String::npos ? Utf8String() : Lowercase(proxy.substr(0, scheme));
    if (lowerScheme != "http" && lowerScheme != "https") return {{}, ProofCause::ProxyUnsupported};
    Utf8String address = proxy.substr(scheme + 3);
    address = address.substr(0, address.find_first_of("/?#"));
    if (address.find('@') != Utf8String::npos) return {{}, ProofCause::ProxyNeedsSignIn};
    // WinHTTP speaks plain HTTP to a proxy, CONNECT included.
    return {{Utf8ToWide(address), {}}, ProofCause::Answered};
}

namespace {

// A wildcard pattern, '*' for any run of characters, against text.
bool MatchesPattern(std::string_view pattern, std::string_view text) {
    if (pattern.empty()) return text.empty();
    if (pattern.front() == '*') {
        for (size_t skip = 0; skip <= text.size(); ++skip) {
            if (MatchesPattern(pattern.substr(1), text.substr(skip))) return true;
        }
        return false;
    }
    return !text.empty() && pattern.front() == text.front() && MatchesPattern(pattern.substr(1), text.substr(1));
}

}  // namespace

bool BypassedByWindows(const WString& bypassList, std::string_view host) {
    const Utf8String list = Lowercase(WideToUtf8(bypassList));
    const Utf8String lowerHost = Lowercase(host);
    size_t at = 0;
    while (at < list.size()) {
        const size_t end = std::min(list.find_first_of("; \t,", at), list.size());
        std::string_view entry = std::string_view(list).substr(at, end - at);
        at = end + 1;
        if (entry.empty()) continue;
        if (entry == "<local>") {
            if (lowerHost.find('.') == Utf8String::npos) return true;
            continue;
        }
        if (const size_t scheme = entry.find("://"); scheme != std::string_view::npos) entry.remove_prefix(scheme + 3);
        if (entry.front() != '[') entry = entry.substr(0, entry.find(':'));
        if (MatchesPattern(entry, lowerHost)) return true;
    }
    return false;
}

bool PathFailed(ProofCause cause) {
    return cause == ProofCause::NameNotFound || cause == ProofCause::ConnectionRefused ||
           cause == ProofCause::TimedOut || cause == ProofCause::NoAnswer;
}

WString ProxyForHttps(const WString& proxyList) {
    size_t at = 0;
    while (at < proxyList.size()) {
        const size_t end = std::min(proxyList.find_first_of(L"; \t", at), proxyList.size());
        WString entry = proxyList.substr(at, end - at);
        at = end + 1;
        // "https=host:port" is for https addresses; "http=" and others are not.
        if (const size_t equals = entry.find(L'='); equals != WString::npos) {
            if (Lowercase(WideToUtf8(entry.substr(0, equals))) != "https") continue;
            entry.erase(0, equals + 1);
        }
        if (Lowercase(WideToUtf8(entry.substr(0, 7))) == "http://") entry.erase(0, 7);
        if (!entry.empty() && entry.find_first_of(L"/@") == WString::npos) return entry;
    }
    return {};
}

WString HttpsProxyValue(const WString& proxy) { return L"http://" + proxy; }

ProofResult ClassifyExchange(const HttpExchange& exchange) {
    ProofResult result;
    result.elapsedMs = exchange.elapsedMs;
    result.status = exchange.status;
    if (exchange.status == 0) {
        result.cause = CauseOfNoAnswer(exchange);
    } else if (exchange.status >= 200 && exchange.status < 300) {
        result.cause = CauseOfStream(exchange);
    } else {
        result.cause = CauseOfRefusal(exchange.status, ReadError(exchange.body));
    }
    if (result.cause == ProofCause::RateLimited) result.retryAfterSeconds = RetryAfterSeconds(exchange.retryAfter);
    return result;
}

struct MessageProof::Request {
    ProofClient client = ProofClient::ClaudeCode;
    Utf8String model;
    std::vector<HttpHeader> headers;
    HttpRoute route;
    // Claude Desktop's route is the Windows one, awaited on the request's
    // own thread: PAC and auto-detect take their time.
    std::optional<RouteLookup> windowsRoute;
    // Only through the Windows settings' one proxy for the gateway; not sent
    // when there is none.
    bool proxyOnly = false;
    ULONGLONG deadline = 0;
    ProofResult result;
};

namespace {

void SendRequest(void* context) {
    auto& request = *static_cast<MessageProof::Request*>(context);
    const WString url = MessagesUrl();
    if (request.windowsRoute) request.route = request.windowsRoute->Route();
    if (request.proxyOnly) {
        // Where Windows goes direct, it has no proxy to offer: a retry would
        // go direct too, and claim a proxy that nobody tried.
        if (BypassedByWindows(request.route.bypass, GatewayHost)) return;
        request.route.proxy = ProxyForHttps(request.route.proxy);
        request.route.bypass.clear();
        if (request.route.proxy.empty()) return;
    }
    const HttpExchange exchange =
        PostToGateway(url, request.headers, MessageBody(request.model), request.route, request.deadline,
                      {"message_stop", "event: error"});
    request.result = ClassifyExchange(exchange);
    request.result.client = request.client;
    request.result.model = request.model;
    request.result.proxy = request.route.proxy;
}

std::shared_ptr<MessageProof::Request> NewRequest(ProofClient client, std::string_view model, const WString& key) {
    auto request = std::make_shared<MessageProof::Request>();
    request->client = client;
    request->model = Utf8String(model);
    request->headers = {{L"anthropic-version", AnthropicVersion}, {L"content-type", L"application/json"}};
    if (client == ProofClient::ClaudeCode) {
        request->headers.push_back({L"authorization", L"Bearer " + key});
    } else {
        request->headers.push_back({L"x-api-key", key});
    }
    request->result.client = client;
    request->result.model = request->model;
    return request;
}

}  // namespace

RouteLookup LookUpGatewayRoute() { return RouteLookup(MessagesUrl(), ProxySearchMs); }

MessageProof::MessageProof(const WString& key, const ProxyVariables& claudeCode, const RouteLookup& windowsRoute,
                           ProofScope scope)
    : deadline_(GetTickCount64() + ProofTimeLimitMs) {
    auto claudeCodeRequest = NewRequest(ProofClient::ClaudeCode, GatewayModelId, key);
    if (scope == ProofScope::ClaudeCodeThroughWindowsProxy) {
        claudeCodeRequest->windowsRoute = windowsRoute;
        claudeCodeRequest->proxyOnly = true;
        Send(claudeCodeRequest);
        return;
    }
    const ClaudeCodeRoute route = RouteForClaudeCode(claudeCode, GatewayHost);
    claudeCodeRequest->route = route.route;
    if (route.cause == ProofCause::Answered) {
        Send(claudeCodeRequest);
    } else {
        // A proxy the proof cannot take is the answer already.
        claudeCodeRequest->result.cause = route.cause;
        claudeCodeRequest->result.proxy = WithoutCredentials(claudeCode.proxy);
        sent_.push_back({claudeCodeRequest, KernelHandle()});
    }
    if (scope == ProofScope::ClaudeCode) return;
    for (const std::string_view model : GatewayModelList) {
        auto desktop = NewRequest(ProofClient::ClaudeDesktop, model, key);
        desktop->windowsRoute = windowsRoute;
        Send(desktop);
    }
}

void MessageProof::Send(const std::shared_ptr<Request>& request) {
    request->deadline = deadline_;
    sent_.push_back({request, StartDetached(SendRequest, request)});
}

bool MessageProof::Done() const {
    for (const Sent& sent : sent_) {
        if (sent.thread.Valid() && WaitForSingleObject(sent.thread.Get(), 0) != WAIT_OBJECT_0) return false;
    }
    return true;
}

std::vector<ProofResult> MessageProof::Results() {
    // Each request ends by the deadline on its own; the margin is for the
    // thread to hand its answer over.
    constexpr unsigned long HandOverMs = 2000;
    std::vector<ProofResult> results;
    for (const Sent& sent : sent_) {
        if (sent.thread.Valid()) {
            const ULONGLONG now = GetTickCount64();
            const unsigned long left = now >= deadline_ ? 0 : static_cast<unsigned long>(deadline_ - now);
            WaitResponsively(sent.thread.Get(), left + HandOverMs);
        }
        if (!sent.thread.Valid() || WaitForSingleObject(sent.thread.Get(), 0) == WAIT_OBJECT_0) {
            results.push_back(sent.request->result);
            continue;
        }
        // Its thread still holds its result: the answer is made anew.
        ProofResult late;
        late.client = sent.request->client;
        late.model = sent.request->model;
        late.cause = ProofCause::TimedOut;
        late.elapsedMs = ProofTimeLimitMs;
        results.push_back(late);
    }
    return results;
}

bool AllAnswered(const std::vector<ProofResult>& results) {
    return std::all_of(results.begin(), results.end(),
                       [](const ProofResult& result) { return result.cause == ProofCause::Answered; });
}
