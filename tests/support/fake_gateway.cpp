/*
 * An HTTP server on loopback that records each request it is sent and answers it with whatever a
 * responder function returns, plus helpers that build bodies and replies in the shapes of the
 * Messages API. Every constructor ends in the one taking a responder: the single-reply form passes
 * no routes, and the routes form wraps its routes and fallback in a lambda. The listener hands
 * each accepted socket to Server::Serve on its own thread, which reads one request, records it
 * under the mutex, asks the responder and writes one answer. Requests() copies the record under
 * the same mutex, so a test can read it while connections are still being served.
 */
#include "support/fake_gateway.h"

#include "engine/claude_code_settings.h"
#include "engine/gateway_profile.h"
#include "support/json_document.h"
#include "support/loopback_server.h"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <mutex>
#include <thread>

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

struct FakeGateway::Server {
    // Called from each connection's own thread, so connections that overlap may call it at the
    // same time.
    GatewayResponder respond;
    std::mutex mutex;
    // Every request read in full, in the order the serving threads took the lock; guarded by
    // mutex.
    std::vector<GatewayRequest> requests;
    // Last, so that it stops serving before what it serves with goes.
    std::unique_ptr<LoopbackServer> listener;

    GatewayRequest Record(const http::request<http::string_body>& request) {
        GatewayRequest seen;
        seen.method = std::string(request.method_string());
        const std::string target(request.target());
        // Splits at the first '?': "/v1/models?limit=5" gives path "/v1/models" and query
        // "limit=5"; with no '?', substr(0, npos) keeps the whole target and query stays empty.
        const size_t question = target.find('?');
        seen.path = target.substr(0, question);
        if (question != std::string::npos) seen.query = target.substr(question + 1);
        // Kept apart from apiKey because operator[] gives an empty value both for a missing header
        // and for an empty one.
        seen.hasApiKey = request.find("x-api-key") != request.end();
        seen.apiKey = std::string(request["x-api-key"]);
        seen.anthropicVersion = std::string(request["anthropic-version"]);
        seen.authorization = std::string(request[http::field::authorization]);
        seen.body = request.body();
        // The request is recorded before the responder sees it, so it shows in Requests() even
        // when the reply is delayed.
        std::lock_guard<std::mutex> lock(mutex);
        requests.push_back(seen);
        return seen;
    }

    // One request, one answer, and the connection closes: a client that
    // kept it open in its pool would hold the stand-in's end for half a
    // minute after the test is done with it.
    void Serve(tcp::socket& socket) {
        boost::beast::flat_buffer buffer;
        boost::system::error_code error;
        http::request<http::string_body> request;
        http::read(socket, buffer, request, error);
        // A connection that closes or sends garbage before a full request is neither recorded nor
        // answered.
        if (error) return;
        const GatewayReply reply = respond(Record(request));
        // The wait holds only this connection's thread; other connections go on being served
        // meanwhile.
        if (reply.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
        http::response<http::string_body> response;
        response.version(request.version());
        response.result(static_cast<unsigned>(reply.status));
        response.set(http::field::content_type, reply.contentType);
        if (!reply.location.empty()) response.set(http::field::location, reply.location);
        // set() replaces a field already there, so a header named in reply.headers overrides the
        // content type or Location set above.
        for (const auto& [name, value] : reply.headers) response.set(name, value);
        response.body() = reply.body;
        response.keep_alive(false);
        // Runs after the body is assigned, so Content-Length matches it.
        response.prepare_payload();
        http::write(socket, response, error);
        // Ending the send side tells the client the answer is complete; the socket itself stays
        // open until the listener closes it.
        socket.shutdown(tcp::socket::shutdown_send, error);
    }
};

GatewayReply Reply(int status, std::string body, std::string contentType) {
    GatewayReply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.contentType = std::move(contentType);
    return reply;
}

int GatewayPort() {
    const size_t colon = GatewayBaseUrl.rfind(':');
    return std::stoi(std::string(GatewayBaseUrl.substr(colon + 1)));
}

// With no routes, a request for exactly /v1/messages still gets the streamed "OK" answer rather
// than reply.
FakeGateway::FakeGateway(GatewayReply reply, int port) : FakeGateway({}, std::move(reply), port) {}

FakeGateway::FakeGateway(int status, std::string body) : FakeGateway(Reply(status, std::move(body))) {}

FakeGateway::FakeGateway(std::vector<std::pair<std::string, GatewayReply>> routes, GatewayReply fallback, int port)
    : FakeGateway(
          [routes = std::move(routes), fallback = std::move(fallback)](const GatewayRequest& request) {
              for (const auto& [prefix, reply] : routes) {
                  // Routes are tried in the order given and the first matching prefix wins, so a
                  // longer prefix has to come before a shorter one it starts with; an empty prefix
                  // matches every path.
                  if (request.path.compare(0, prefix.size(), prefix) == 0) return reply;
              }
              // Compares the path without its query, so "/v1/messages?beta=true" also gets this
              // answer.
              if (request.path == "/v1/messages") return StreamedReply("OK");
              return fallback;
          },
          port) {}

// The listener captures the raw Server pointer; this holds because listener is Server's last
// member, destroyed first, and joins its threads before respond and requests go.
FakeGateway::FakeGateway(GatewayResponder respond, int port) : server_(std::make_unique<Server>()) {
    server_->respond = std::move(respond);
    server_->listener = std::make_unique<LoopbackServer>(
        port, [server = server_.get()](const std::shared_ptr<tcp::socket>& client) { server->Serve(*client); });
}

FakeGateway::~FakeGateway() = default;

// False when the port could not be bound, for instance when another server already holds it.
bool FakeGateway::Listening() const { return server_->listener->Listening(); }

std::vector<GatewayRequest> FakeGateway::Requests() {
    std::lock_guard<std::mutex> lock(server_->mutex);
    return server_->requests;
}

size_t FakeGateway::RequestsFor(const std::string& path) {
    size_t count = 0;
    // Whole paths are compared: "/v1/models?x" counts for "/v1/models", "/v1/models/x" does not.
    for (const GatewayRequest& request : Requests()) count += request.path == path ? 1 : 0;
    return count;
}

std::string ModelList(const std::vector<std::string>& ids) {
    // Ids go in unescaped: {"a","b"} gives
    // {"object":"list","data":[{"id":"a","object":"model"},{"id":"b","object":"model"}]}.
    std::string body = "{\"object\":\"list\",\"data\":[";
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) body += ',';
        body += "{\"id\":\"" + ids[i] + "\",\"object\":\"model\"}";
    }
    return body + "]}";
}

std::string StreamedAnswer(const std::string& text) {
    const std::string model(GatewayModelId);
    // Six events in the Messages API's streaming order; dump() escapes text, so quotes or newlines
    // in it keep each data line one line of JSON.
    const std::pair<const char*, Json> events[] = {
        {"message_start",
         {{"type", "message_start"},
          {"message",
           {{"id", "msg_twk"}, {"type", "message"}, {"role", "assistant"}, {"model", model},
            {"content", Json::array()}, {"stop_reason", nullptr}, {"stop_sequence", nullptr},
            {"usage", {{"input_tokens", 5}, {"output_tokens", 1}}}}}}},
        {"content_block_start",
         {{"type", "content_block_start"}, {"index", 0}, {"content_block", {{"type", "text"}, {"text", ""}}}}},
        {"content_block_delta",
         {{"type", "content_block_delta"}, {"index", 0}, {"delta", {{"type", "text_delta"}, {"text", text}}}}},
        {"content_block_stop", {{"type", "content_block_stop"}, {"index", 0}}},
        {"message_delta",
         {{"type", "message_delta"},
          {"delta", {{"stop_reason", "end_turn"}, {"stop_sequence", nullptr}}},
          {"usage", {{"output_tokens", 4}}}}},
        {"message_stop", {{"type", "message_stop"}}},
    };
    std::string stream;
    // Each event is "event: name", then "data: json", then a blank line, which server-sent events
    // use to end an event.
    for (const auto& [name, data] : events) stream += "event: " + std::string(name) + "\ndata: " + data.dump() + "\n\n";
    return stream;
}

GatewayReply StreamedReply(const std::string& text) { return Reply(200, StreamedAnswer(text), "text/event-stream"); }

std::string ErrorBody(const std::string& type, const std::string& message) {
    // ("overloaded_error", "busy") gives
    // {"type":"error","error":{"type":"overloaded_error","message":"busy"}}.
    return Json{{"type", "error"}, {"error", {{"type", type}, {"message", message}}}}.dump();
}
