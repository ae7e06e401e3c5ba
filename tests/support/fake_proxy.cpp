/*
 * A loopback HTTP proxy that records each request head, then either answers 407 or connects to the
 * origin the head names and relays bytes both ways until each side ends. Destination reads the
 * request line to choose between a CONNECT tunnel and a forwarded request, rewriting an absolute
 * target to a path; RoutedAuthority then applies any Reroute. The origin socket comes from the
 * listener's NewSocket, so when the listener ends it closes that socket too and both relays stop.
 * reroutes and requests share one mutex with the test thread.
 */
#include "support/fake_proxy.h"

#include "support/loopback_server.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// Copies from one socket to the other until either side ends.
void Relay(tcp::socket& from, tcp::socket& to) {
    char buffer[8192];
    boost::system::error_code error;
    for (;;) {
        // An error, end of stream included, ends the loop; read_some gives whatever has arrived,
        // up to the buffer's size.
        const size_t read = from.read_some(asio::buffer(buffer), error);
        if (error || read == 0) break;
        asio::write(to, asio::buffer(buffer, read), error);
        if (error) break;
    }
    // Shutting only the send side passes the end on to the peer while the relay in the other
    // direction keeps running.
    to.shutdown(tcp::socket::shutdown_send, error);
}

// "host:port" split in two; port 80 when none is named.
std::pair<std::string, std::string> HostAndPort(const std::string& authority) {
    const size_t colon = authority.rfind(':');
    if (colon == std::string::npos) return {authority, "80"};
    return {authority.substr(0, colon), authority.substr(colon + 1)};
}

// Where a request goes, and the head to send there.
struct Forward {
    bool tunnel = false;
    std::string authority;
    std::string head;
};

Forward Destination(const std::string& head) {
    // Only the request line is read: for "CONNECT host:443 HTTP/1.1" the target is already the
    // authority and the head is kept unchanged.
    std::istringstream line(head.substr(0, head.find("\r\n")));
    std::string method, target, version;
    line >> method >> target >> version;
    Forward forward{method == "CONNECT", target, head};
    if (forward.tunnel) return forward;
    if (target.find("://") != std::string::npos) {
        // "http://host:port/path" to the origin, "/path" to the server.
        const size_t start = target.find("://") + 3;
        const size_t path = target.find('/', start);
        forward.authority = target.substr(start, path - start);
        forward.head = method + " " + target.substr(path) + " " + version + head.substr(head.find("\r\n"));
    } else {
        // Wine's WinHTTP names only the path, and the origin in Host.
        const size_t host = head.find("\r\nHost: ");
        // host + 8 skips "\r\nHost: "; the search for the closing CRLF starts at host + 2, past
        // the one just found. The header must be spelled exactly "Host: ".
        forward.authority = head.substr(host + 8, head.find("\r\n", host + 2) - host - 8);
    }
    return forward;
}

}  // namespace

struct FakeProxy::Server {
    // Set before the listener starts and only read after, so it needs no lock.
    bool signInRequired = false;
    std::mutex mutex;
    std::vector<std::string> requests;
    // Written by Reroute on the test thread and read by serving threads, both under mutex.
    std::map<std::string, std::string> reroutes;
    // Last, so that it stops serving before what it serves with goes.
    std::unique_ptr<LoopbackServer> listener;

    // The request's head, and whatever of its body came with it.
    static std::string ReadHead(tcp::socket& client, asio::streambuf& buffer) {
        boost::system::error_code error;
        asio::read_until(client, buffer, "\r\n\r\n", error);
        if (error) return {};
        std::string head(asio::buffers_begin(buffer.data()), asio::buffers_begin(buffer.data()) + buffer.size());
        // read_until may read beyond the blank line; only the head is consumed, so body bytes stay
        // in buffer for Serve to pass on.
        head = head.substr(0, head.find("\r\n\r\n") + 4);
        buffer.consume(head.size());
        return head;
    }

    std::string RoutedAuthority(const std::string& authority) {
        std::lock_guard<std::mutex> lock(mutex);
        const auto rerouted = reroutes.find(authority);
        // An authority with no reroute is used as it came.
        return rerouted == reroutes.end() ? authority : rerouted->second;
    }

    // Forwards one request, and what follows it, to where its head names.
    void Serve(const std::shared_ptr<tcp::socket>& client) {
        asio::streambuf buffer;
        boost::system::error_code error;
        const std::string head = ReadHead(*client, buffer);
        // A connection that ends before a full head is neither recorded nor answered.
        if (head.empty()) return;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Recorded before the 407 or any forwarding, so refused and failed requests appear in
            // Requests() too.
            requests.push_back(head);
        }
        if (signInRequired) {
            asio::write(*client,
                        asio::buffer(std::string("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: "
                                                 "Basic realm=\"proxy\"\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")),
                        error);
            return;
        }
        const Forward forward = Destination(head);
        // Taken from the listener so that its destructor closes this socket, ending a relay
        // blocked on reading the origin.
        auto server = listener->NewSocket();
        const auto [host, port] = HostAndPort(RoutedAuthority(forward.authority));
        tcp::resolver resolver(server->get_executor());
        asio::connect(*server, resolver.resolve(host, port, error), error);
        // A failed resolve or a failed connect leaves error set, and the client gets 502.
        if (error) {
            asio::write(*client, asio::buffer(std::string("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n")),
                        error);
            return;
        }
        // A tunnel gets its 200 from the proxy and the CONNECT head goes no further; a plain
        // request sends its rewritten head to the origin.
        if (forward.tunnel) {
            asio::write(*client, asio::buffer(std::string("HTTP/1.1 200 Connection established\r\n\r\n")), error);
        } else {
            asio::write(*server, asio::buffer(forward.head), error);
        }
        // Bytes that came with the head, such as a body or the start of a TLS handshake, must
        // reach the origin before relaying begins, or they would be lost.
        if (buffer.size() > 0) asio::write(*server, buffer.data(), error);
        // The thread holds copies of both shared_ptrs, so neither socket goes while a relay runs;
        // join waits for the origin-to-client direction to end too.
        std::thread back([client, server] { Relay(*server, *client); });
        Relay(*client, *server);
        back.join();
    }
};

FakeProxy::FakeProxy(int port, bool signInRequired) : server_(std::make_unique<Server>()) {
    server_->signInRequired = signInRequired;
    server_->listener = std::make_unique<LoopbackServer>(
        port, [server = server_.get()](const std::shared_ptr<tcp::socket>& client) { server->Serve(client); });
}

FakeProxy::~FakeProxy() = default;

bool FakeProxy::Listening() const { return server_->listener->Listening(); }

std::vector<std::string> FakeProxy::Requests() {
    std::lock_guard<std::mutex> lock(server_->mutex);
    return server_->requests;
}

// The port given to the constructor, not one the system picked.
std::string FakeProxy::Address() const { return "127.0.0.1:" + std::to_string(server_->listener->Port()); }

void FakeProxy::Reroute(int from, int to) {
    std::lock_guard<std::mutex> lock(server_->mutex);
    server_->reroutes["127.0.0.1:" + std::to_string(from)] = "127.0.0.1:" + std::to_string(to);
}
