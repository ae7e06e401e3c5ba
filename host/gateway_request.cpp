/*
 * Sends one HTTP request through a WinHTTP that is loaded from the system folder on first use, and
 * finds the proxy for it. PostToGateway and GetFromGateway each build a Call. Send checks that
 * every entry point loaded, and Exchange then opens session, connection and request in turn,
 * bounds every wait by the one deadline and sends the headers and body. ReadStatus and ReadBody
 * then fill the HttpExchange. RouteLookup reads the user's proxy settings and runs any PAC or
 * auto-detect search on a detached thread that shares a Search with it; Route waits on that
 * search's event until the deadline and otherwise falls back to the fixed proxy.
 */
#include "host/gateway_request.h"

#include "host/handles.h"

#include <winhttp.h>

#include <memory>

namespace {

// WinHTTP from the system folder only, found when first needed: no copy
// beside the program can stand in for it, and a start without a request
// never loads it.
struct WinHttpApi {
    decltype(&WinHttpOpen) open = nullptr;
    decltype(&WinHttpConnect) connect = nullptr;
    decltype(&WinHttpOpenRequest) openRequest = nullptr;
    decltype(&WinHttpSetOption) setOption = nullptr;
    decltype(&WinHttpSetTimeouts) setTimeouts = nullptr;
    decltype(&WinHttpSetStatusCallback) setStatusCallback = nullptr;
    decltype(&WinHttpSendRequest) send = nullptr;
    decltype(&WinHttpReceiveResponse) receive = nullptr;
    decltype(&WinHttpQueryHeaders) queryHeaders = nullptr;
    decltype(&WinHttpReadData) read = nullptr;
    decltype(&WinHttpCloseHandle) close = nullptr;
    decltype(&WinHttpCrackUrl) crackUrl = nullptr;
    decltype(&WinHttpGetIEProxyConfigForCurrentUser) userProxyConfig = nullptr;
    decltype(&WinHttpGetProxyForUrl) proxyForUrl = nullptr;
};

// Filled at most once by LoadWinHttp. InternetHandleTraits closes through api.close, so an
// InternetHandle is made only after Api() has returned non-null.
WinHttpApi api;
INIT_ONCE apiLoaded = INIT_ONCE_STATIC_INIT;

template <typename Function>
void Find(HMODULE module, const char* name, Function& function) {
    // GetProcAddress returns FARPROC; passing it through void* gives the field its exact pointer
    // type, and a missing export leaves the field null.
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

BOOL CALLBACK LoadWinHttp(INIT_ONCE*, void*, void**) {
    HMODULE module = LoadLibraryExW(L"winhttp.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Returning TRUE even on failure marks the one-time load done, so it is never tried again and
    // Api() keeps reporting the API as absent. A loaded module stays loaded, since the pointers in
    // api point into it.
    if (!module) return TRUE;
    Find(module, "WinHttpOpen", api.open);
    Find(module, "WinHttpConnect", api.connect);
    Find(module, "WinHttpOpenRequest", api.openRequest);
    Find(module, "WinHttpSetOption", api.setOption);
    Find(module, "WinHttpSetTimeouts", api.setTimeouts);
    Find(module, "WinHttpSetStatusCallback", api.setStatusCallback);
    Find(module, "WinHttpSendRequest", api.send);
    Find(module, "WinHttpReceiveResponse", api.receive);
    Find(module, "WinHttpQueryHeaders", api.queryHeaders);
    Find(module, "WinHttpReadData", api.read);
    Find(module, "WinHttpCloseHandle", api.close);
    Find(module, "WinHttpCrackUrl", api.crackUrl);
    Find(module, "WinHttpGetIEProxyConfigForCurrentUser", api.userProxyConfig);
    Find(module, "WinHttpGetProxyForUrl", api.proxyForUrl);
    return TRUE;
}

const WinHttpApi* Api() {
    InitOnceExecuteOnce(&apiLoaded, LoadWinHttp, nullptr, nullptr);
    // All fourteen pointers must be present. One missing export makes the whole API absent, and
    // callers then get null and must not touch api.
    const bool complete = api.open && api.connect && api.openRequest && api.setOption && api.setTimeouts &&
                          api.setStatusCallback && api.send && api.receive && api.queryHeaders && api.read &&
                          api.close && api.crackUrl && api.userProxyConfig && api.proxyForUrl;
    return complete ? &api : nullptr;
}

struct InternetHandleTraits {
    using Handle = HINTERNET;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { api.close(h); }
};
using InternetHandle = ScopedHandle<InternetHandleTraits>;

// An answer larger than this is no answer to a 16-token message.
constexpr size_t MaxMessageAnswerBytes = 64 * 1024;

// A passed deadline gives 1 ms instead of 0 or a negative number, so each time-out gets a small
// positive bound. For example, with a deadline of 1000: now 400 gives 600, and now 1200 gives 1.
int RemainingMs(ULONGLONG deadline) {
    const ULONGLONG now = GetTickCount64();
    return now >= deadline ? 1 : static_cast<int>(deadline - now);
}

struct Target {
    WString host;
    INTERNET_PORT port = 0;
    WString path;
    bool secure = false;
};

bool CrackTarget(const WString& url, Target& target) {
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!api.crackUrl(url.c_str(), 0, 0, &parts)) return false;
    target.host.assign(parts.lpszHostName, parts.dwHostNameLength);
    target.port = parts.nPort;
    target.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
    target.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    target.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    return true;
}

// Keeps why a TLS handshake failed; the request's context is its exchange.
void CALLBACK NoteSecureFailure(HINTERNET, DWORD_PTR context, DWORD status, void* info, DWORD) {
    // For this status, info points to a DWORD of failure flags. The context is the HttpExchange
    // pointer that Exchange passes to the send.
    if (status != WINHTTP_CALLBACK_STATUS_SECURE_FAILURE || !info || !context) return;
    reinterpret_cast<HttpExchange*>(context)->secureFlags = *static_cast<DWORD*>(info);
}

InternetHandle OpenSession(const HttpRoute& route, ULONGLONG deadline) {
    const bool viaProxy = !route.proxy.empty();
    // An empty route means an explicit direct connection, not the system default, so the caller's
    // route decides everything. The resolve, connect, send and receive time-outs all get what is
    // left of the deadline.
    InternetHandle session(api.open(L"Tarnwick", viaProxy ? WINHTTP_ACCESS_TYPE_NAMED_PROXY : WINHTTP_ACCESS_TYPE_NO_PROXY,
                                    viaProxy ? route.proxy.c_str() : WINHTTP_NO_PROXY_NAME,
                                    viaProxy && !route.bypass.empty() ? route.bypass.c_str() : WINHTTP_NO_PROXY_BYPASS, 0));
    const int remaining = RemainingMs(deadline);
    if (session.Valid()) api.setTimeouts(session.Get(), remaining, remaining, remaining, remaining);
    return session;
}

// ReceiveResponse has a time-out of its own, apart from the session's.
void BoundAnswerWait(HINTERNET request, ULONGLONG deadline) {
    DWORD timeout = static_cast<DWORD>(RemainingMs(deadline));
    api.setOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &timeout, sizeof timeout);
}

void NeverRedirect(HINTERNET request) {
    // The redirect policy and the disabled feature are both set, so a 3xx answer comes back as the
    // answer itself and the headers never reach another origin.
    DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    api.setOption(request, WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never);
    DWORD disable = WINHTTP_DISABLE_REDIRECTS;
    api.setOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &disable, sizeof disable);
}

void ReadStatus(HINTERNET request, HttpExchange& exchange) {
    DWORD status = 0;
    DWORD size = sizeof status;
    // If the status cannot be read, it stays 0.
    api.queryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                     &status, &size, WINHTTP_NO_HEADER_INDEX);
    exchange.status = static_cast<int>(status);
    wchar_t retryAfter[64] = {};
    size = sizeof retryAfter;
    // The size is in bytes. When the header is missing, or does not fit in 64 characters, the
    // query fails and retryAfter stays empty.
    if (api.queryHeaders(request, WINHTTP_QUERY_RETRY_AFTER, WINHTTP_HEADER_NAME_BY_INDEX, retryAfter, &size,
                         WINHTTP_NO_HEADER_INDEX)) {
        exchange.retryAfter = retryAfter;
    }
}

bool Holds(const Utf8String& body, const std::vector<std::string_view>& stopAt) {
    for (const std::string_view marker : stopAt) {
        // Each call searches the whole body collected so far. An empty stopAt never matches, so a
        // GET reads until end, size limit or deadline.
        if (body.find(marker) != Utf8String::npos) return true;
    }
    return false;
}

// What one exchange sends, and how much of the answer it reads.
struct Call {
    const wchar_t* method;
    // These references bind to the caller's arguments, so a Call lives only as long as the Send it
    // was built for.
    const WString& url;
    const std::vector<HttpHeader>& headers;
    std::string_view body;
    const HttpRoute& route;
    ULONGLONG deadline;
    const std::vector<std::string_view>& stopAt;
    size_t maxAnswerBytes;
};

void ReadBody(HINTERNET request, const Call& call, HttpExchange& exchange) {
    const ULONGLONG deadline = call.deadline;
    char buffer[4096];
    // The limit is checked before each read, so the body can overrun it by up to 4095 bytes: with
    // 65536 allowed and 65000 held, one 4096-byte read leaves 69096 and then stops.
    while (exchange.body.size() < call.maxAnswerBytes && !Holds(exchange.body, call.stopAt)) {
        if (GetTickCount64() >= deadline) {
            // A partial body is kept alongside the time-out error.
            exchange.error = ERROR_WINHTTP_TIMEOUT;
            return;
        }
        DWORD timeout = static_cast<DWORD>(RemainingMs(deadline));
        // The receive time-out is set again before each read so that the reads together never
        // outlast the deadline.
        api.setOption(request, WINHTTP_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout);
        DWORD read = 0;
        if (!api.read(request, buffer, sizeof buffer, &read)) {
            exchange.error = GetLastError();
            return;
        }
        // Zero bytes read means the body has ended.
        if (read == 0) return;
        exchange.body.append(buffer, read);
    }
}

WString HeaderLines(const std::vector<HttpHeader>& headers) {
    WString lines;
    // Each header becomes one "name: value" line ending in CRLF. The send later gets a length of
    // -1, so WinHTTP measures this string up to its terminator.
    for (const HttpHeader& header : headers) lines += header.name + L": " + header.value + L"\r\n";
    return lines;
}

void Exchange(const Call& call, HttpExchange& exchange) {
    Target target;
    if (!CrackTarget(call.url, target)) return void(exchange.error = GetLastError());
    const InternetHandle session = OpenSession(call.route, call.deadline);
    // Each handle opens only when the one before it is valid, so the check after the chain reports
    // the error of the first call that failed. The handles close in reverse order when they go out
    // of scope.
    const InternetHandle connection(session.Valid() ? api.connect(session.Get(), target.host.c_str(), target.port, 0)
                                                    : nullptr);
    const InternetHandle request(connection.Valid() ? api.openRequest(connection.Get(), call.method, target.path.c_str(),
                                                                      nullptr, WINHTTP_NO_REFERER,
                                                                      WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                                      target.secure ? WINHTTP_FLAG_SECURE : 0)
                                                    : nullptr);
    if (!request.Valid()) return void(exchange.error = GetLastError());
    NeverRedirect(request.Get());
    BoundAnswerWait(request.Get(), call.deadline);
    // The callback receives &exchange as its context through the send below. The request handle
    // closes before Exchange returns, so the exchange outlives every callback.
    api.setStatusCallback(request.Get(), NoteSecureFailure, WINHTTP_CALLBACK_FLAG_SECURE_FAILURE, 0);
    const WString lines = HeaderLines(call.headers);
    const DWORD size = static_cast<DWORD>(call.body.size());
    // The whole body is passed as both this write and the total length, so no WinHttpWriteData
    // calls follow. An empty body sends no data pointer.
    void* data = size ? const_cast<char*>(call.body.data()) : WINHTTP_NO_REQUEST_DATA;
    const bool answered = api.send(request.Get(), lines.c_str(), static_cast<DWORD>(-1), data, size, size,
                                   reinterpret_cast<DWORD_PTR>(&exchange)) &&
                          api.receive(request.Get(), nullptr);
    if (!answered) return void(exchange.error = GetLastError());
    ReadStatus(request.Get(), exchange);
    ReadBody(request.Get(), call, exchange);
}

HttpExchange Send(const Call& call) {
    HttpExchange exchange;
    const ULONGLONG start = GetTickCount64();
    // Without the API, elapsedMs stays 0.
    if (!Api()) {
        exchange.error = ERROR_MOD_NOT_FOUND;
        return exchange;
    }
    Exchange(call, exchange);
    // Wine's WinHTTP lets a receive time-out through as the socket's error.
    if (exchange.error == WSAETIMEDOUT) exchange.error = ERROR_WINHTTP_TIMEOUT;
    // The time includes cracking the URL, connecting and reading the body.
    exchange.elapsedMs = static_cast<unsigned long>(GetTickCount64() - start);
    return exchange;
}

WString TakeGlobalText(wchar_t* text) {
    // WinHTTP hands back these strings allocated with GlobalAlloc, and the caller must free them.
    // Null gives an empty string.
    if (!text) return {};
    WString taken(text);
    GlobalFree(text);
    return taken;
}

// The proxy that PAC or auto-detect chooses for url; empty when they
// choose none or cannot be run.
HttpRoute AutomaticRoute(const WString& url, const wchar_t* configUrl, bool autoDetect) {
    const InternetHandle session(
        api.open(L"Tarnwick", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session.Valid()) return {};
    WINHTTP_AUTOPROXY_OPTIONS options{};
    if (configUrl) {
        options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
        options.lpszAutoConfigUrl = configUrl;
    }
    if (autoDetect) {
        options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
        options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    }
    WINHTTP_PROXY_INFO info{};
    if (!api.proxyForUrl(session.Get(), url.c_str(), &options, &info)) return {};
    HttpRoute route{TakeGlobalText(info.lpszProxy), TakeGlobalText(info.lpszProxyBypass)};
    // A PAC answer of DIRECT gives an empty route here, and RouteLookup::Route then falls back to
    // the fixed proxy.
    if (info.dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY) route = {};
    return route;
}

}  // namespace

HttpExchange PostToGateway(const WString& url, const std::vector<HttpHeader>& headers, std::string_view body,
                           const HttpRoute& route, ULONGLONG deadline, const std::vector<std::string_view>& stopAt) {
    return Send({L"POST", url, headers, body, route, deadline, stopAt, MaxMessageAnswerBytes});
}

HttpExchange GetFromGateway(const WString& url, const std::vector<HttpHeader>& headers, const HttpRoute& route,
                            ULONGLONG deadline, size_t maxAnswerBytes) {
    return Send({L"GET", url, headers, {}, route, deadline, {}, maxAnswerBytes});
}

// A search for the proxy that PAC or auto-detect chooses, shared by the
// thread that searches and those that wait for it.
struct RouteLookup::Search {
    // The event is manual-reset, so once the search ends, every waiter and every later Route call
    // sees it signalled.
    KernelHandle found{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    WString url;
    WString configUrl;
    bool autoDetect = false;
    ULONGLONG deadline = 0;
    // What stands when PAC and auto-detect choose nothing in time.
    HttpRoute fixed;
    HttpRoute chosen;
};

namespace {

void SearchRoute(void* context) {
    RouteLookup::Search& search = *static_cast<RouteLookup::Search*>(context);
    search.chosen = AutomaticRoute(search.url, search.configUrl.empty() ? nullptr : search.configUrl.c_str(),
                                   search.autoDetect);
    // chosen is written before the event is set, so a waiter that sees the event reads a finished
    // route.
    SetEvent(search.found.Get());
}

}  // namespace

RouteLookup::RouteLookup(const WString& url, unsigned long waitMs) : search_(std::make_shared<Search>()) {
    search_->url = url;
    // The deadline counts from construction, not from the first Route call.
    search_->deadline = GetTickCount64() + waitMs;
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
    if (Api() && api.userProxyConfig(&config)) {
        search_->configUrl = TakeGlobalText(config.lpszAutoConfigUrl);
        search_->autoDetect = config.fAutoDetect;
        // The manual proxy from the user's settings; this is what Route returns when no search
        // answers.
        search_->fixed = {TakeGlobalText(config.lpszProxy), TakeGlobalText(config.lpszProxyBypass)};
    }
    if (search_->autoDetect || !search_->configUrl.empty()) {
        // A search that outlives its time goes on alone, and its answer is dropped.
        StartDetached(SearchRoute, search_);
    } else {
        // With neither PAC nor auto-detect, the event is set now, so Route returns the fixed route
        // without waiting.
        SetEvent(search_->found.Get());
    }
}

HttpRoute RouteLookup::Route() const {
    const ULONGLONG now = GetTickCount64();
    // Only the time still left is waited. With waitMs 2000, a lookup made at 10000 and asked at
    // 10500 waits up to 1500, and a call after 12000 does not wait at all.
    const DWORD left = now >= search_->deadline ? 0 : static_cast<DWORD>(search_->deadline - now);
    if (WaitForSingleObject(search_->found.Get(), left) == WAIT_OBJECT_0 && !search_->chosen.proxy.empty()) {
        return search_->chosen;
    }
    return search_->fixed;
}

// The lookup is temporary. A search still running keeps the Search alive through its own shared
// reference.
HttpRoute WindowsRouteFor(const WString& url, unsigned long waitMs) { return RouteLookup(url, waitMs).Route(); }

namespace {

struct DetachedStart {
    void (*work)(void* context);
    // This shared reference keeps the context alive for the thread even after the caller lets go
    // of its own.
    std::shared_ptr<void> context;
};

DWORD WINAPI RunDetached(void* parameter) {
    // The thread owns the start record and deletes it when work returns.
    const std::unique_ptr<DetachedStart> start(static_cast<DetachedStart*>(parameter));
    start->work(start->context.get());
    return 0;
}

}  // namespace

KernelHandle StartDetached(void (*work)(void* context), std::shared_ptr<void> context) {
    auto start = std::make_unique<DetachedStart>(DetachedStart{work, std::move(context)});
    KernelHandle thread(CreateThread(nullptr, 0, RunDetached, start.get(), 0, nullptr));
    if (thread.Valid()) {
        // Ownership passes to the thread only once it exists; otherwise the unique_ptr frees the
        // record.
        start.release();
    } else {
        // When no thread could start, work runs on the caller's thread and blocks it, and the
        // returned handle is empty.
        work(start->context.get());
    }
    return thread;
}
