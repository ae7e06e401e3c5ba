#pragma once
// One request to the gateway through WinHTTP, the way a client sends it,
// and the threads that carry such requests beside the window's.
#include "host/handles.h"
#include "host/text_files.h"

#include <windows.h>

#include <memory>
#include <string_view>
#include <vector>

struct HttpHeader {
    WString name;
    WString value;
};

// Where a request goes: through the proxy "host:port", or direct when empty.
struct HttpRoute {
    WString proxy;
    WString bypass;
};

// What came back. error is a WinHTTP error code (0 when an answer came);
// secureFlags, on a TLS failure, are the WINHTTP_CALLBACK_STATUS_FLAG_*
// values that say why.
struct HttpExchange {
    unsigned long error = 0;
    unsigned long secureFlags = 0;
    int status = 0;
    WString retryAfter;
    Utf8String body;
    unsigned long elapsedMs = 0;
};

// POSTs body to url with headers and reads the answer until its body ends,
// one of stopAt stands in it, or deadline (GetTickCount64) passes. Redirects are
// never followed: the headers go only to url's origin.
HttpExchange PostToGateway(const WString& url, const std::vector<HttpHeader>& headers, std::string_view body,
                           const HttpRoute& route, ULONGLONG deadline, const std::vector<std::string_view>& stopAt);

// GETs url with headers and reads the answer until its body ends, it has
// maxAnswerBytes, or deadline passes; no redirect is followed either.
HttpExchange GetFromGateway(const WString& url, const std::vector<HttpHeader>& headers, const HttpRoute& route,
                            ULONGLONG deadline, size_t maxAnswerBytes);

// The proxy that the Windows settings choose for url (a fixed one, or one
// that PAC or auto-detect finds); empty for a direct connection. PAC and
// auto-detect get waitMs to answer: a network without them can take half a
// minute to say so, and the fixed proxy (or none) stands then.
HttpRoute WindowsRouteFor(const WString& url, unsigned long waitMs);

// WindowsRouteFor begun now, its search for a PAC or auto-detected proxy on
// a thread of its own, so that it overlaps other waits. Copies share the
// one lookup, and its time counts from its start.
class RouteLookup {
public:
    RouteLookup(const WString& url, unsigned long waitMs);
    // The route, once the search has answered or its time has run out.
    HttpRoute Route() const;

    struct Search;

private:
    std::shared_ptr<Search> search_;
};

// Runs work(context) on a thread of its own that nobody has to wait for:
// the thread shares context, so a caller that stops waiting leaves it
// nothing dangling. The thread's handle, to wait on; where no thread could
// start, work has run already and the handle is empty.
KernelHandle StartDetached(void (*work)(void* context), std::shared_ptr<void> context);
