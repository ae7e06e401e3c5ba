#pragma once
// A gateway stand-in: an HTTP server on 127.0.0.1, by default at the port of
// the build's gateway origin, built on Boost.Beast.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct GatewayRequest {
    std::string method;
    std::string path;    // without the query
    std::string query;   // after the '?', as sent
    std::string apiKey;  // the x-api-key header, exactly as received
    std::string anthropicVersion;
    bool hasApiKey = false;
    std::string authorization;
    std::string body;
};

struct GatewayReply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::string location;  // a Location header, for redirects
    int delayMs = 0;       // how long to wait before answering
    std::vector<std::pair<std::string, std::string>> headers;
};

// Answers one request.
using GatewayResponder = std::function<GatewayReply(const GatewayRequest&)>;

// A reply with a status and a body, and by default no delay.
GatewayReply Reply(int status, std::string body, std::string contentType = "application/json");

// The port of the build's gateway origin.
int GatewayPort();

class FakeGateway {
public:
    // Answers every request with reply.
    explicit FakeGateway(GatewayReply reply, int port = GatewayPort());
    FakeGateway(int status, std::string body);
    // Answers a request whose path starts with a route's prefix with that
    // route's reply, and every other request with fallback. Unless a route
    // says otherwise, a message is answered as the Messages API does.
    FakeGateway(std::vector<std::pair<std::string, GatewayReply>> routes, GatewayReply fallback,
                int port = GatewayPort());
    FakeGateway(GatewayResponder respond, int port);
    ~FakeGateway();
    FakeGateway(const FakeGateway&) = delete;
    FakeGateway& operator=(const FakeGateway&) = delete;

    bool Listening() const;
    std::vector<GatewayRequest> Requests();
    // How many requests came for path: "/v1/models" counts the key checks.
    size_t RequestsFor(const std::string& path);

private:
    struct Server;
    std::unique_ptr<Server> server_;
};

// A JSON model list with the given ids.
std::string ModelList(const std::vector<std::string>& ids);

// A streamed Messages API answer that says text.
std::string StreamedAnswer(const std::string& text);
GatewayReply StreamedReply(const std::string& text);

// The Messages API's error body.
std::string ErrorBody(const std::string& type, const std::string& message);
