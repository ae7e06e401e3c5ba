#include "support/fake_proxy.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include <atomic>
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
        const size_t read = from.read_some(asio::buffer(buffer), error);
        if (error || read == 0) break;
        asio::write(to, asio::buffer(buffer, read), error);
        if (error) break;
    }
    to.shutdown(tcp::socket::shutdown_send, error);
}

// "host:port" split in two; port 80 when none is named.
std::pair<std::string, std::string> HostAndPort(const std::string& authority) {
    const size_t colon = authority.rfind(':');
    if (colon == std::string::npos) return {authority, "80"};
    return {authority.substr(0, colon), authority.substr(colon + 1)};
}

}  // namespace

struct FakeProxy::Server {
    asio::io_context io;
    tcp::acceptor acceptor{io};
    int port = 0;
    bool signInRequired = false;
    std::atomic<bool> stopping{false};
    std::thread acceptThread;
    std::mutex mutex;
    std::vector<std::string> requests;
    std::vector<std::shared_ptr<tcp::socket>> sockets;
    std::vector<std::thread> connections;

    void Remember(const std::shared_ptr<tcp::socket>& socket) {
        std::lock_guard<std::mutex> lock(mutex);
        sockets.push_back(socket);
    }

    // Forwards one request, and what follows it, to where its head names.
    void Serve(const std::shared_ptr<tcp::socket>& client) {
        asio::streambuf buffer;
        boost::system::error_code error;
        asio::read_until(*client, buffer, "\r\n\r\n", error);
        if (error) return;
        std::string head(asio::buffers_begin(buffer.data()), asio::buffers_begin(buffer.data()) + buffer.size());
        head = head.substr(0, head.find("\r\n\r\n") + 4);
        buffer.consume(head.size());
        {
            std::lock_guard<std::mutex> lock(mutex);
            requests.push_back(head);
        }
        if (signInRequired) {
            asio::write(*client,
                        asio::buffer(std::string("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: "
                                                 "Basic realm=\"proxy\"\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")),
                        error);
            return;
        }
        std::istringstream line(head.substr(0, head.find("\r\n")));
        std::string method, target, version;
        line >> method >> target >> version;
        const bool tunnel = method == "CONNECT";
        std::string authority = target;
        std::string forwarded = head;
        if (!tunnel && target.find("://") != std::string::npos) {
            // "http://host:port/path" to the origin, "/path" to the server.
            const size_t start = target.find("://") + 3;
            const size_t path = target.find('/', start);
            authority = target.substr(start, path - start);
            forwarded = method + " " + target.substr(path) + " " + version + head.substr(head.find("\r\n"));
        } else if (!tunnel) {
            // Wine's WinHTTP names only the path, and the origin in Host.
            const size_t host = head.find("\r\nHost: ");
            authority = head.substr(host + 8, head.find("\r\n", host + 2) - host - 8);
        }
        auto server = std::make_shared<tcp::socket>(io);
        Remember(server);
        const auto [host, port] = HostAndPort(authority);
        tcp::resolver resolver(io);
        asio::connect(*server, resolver.resolve(host, port, error), error);
        if (error) {
            asio::write(*client, asio::buffer(std::string("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n")),
                        error);
            return;
        }
        if (tunnel) {
            asio::write(*client, asio::buffer(std::string("HTTP/1.1 200 Connection established\r\n\r\n")), error);
        } else {
            asio::write(*server, asio::buffer(forwarded), error);
        }
        if (buffer.size() > 0) asio::write(*server, buffer.data(), error);
        std::thread back([client, server] { Relay(*server, *client); });
        Relay(*client, *server);
        back.join();
    }

    void Accept() {
        while (!stopping) {
            auto socket = std::make_shared<tcp::socket>(io);
            boost::system::error_code error;
            acceptor.accept(*socket, error);
            if (error || stopping) break;
            Remember(socket);
            std::lock_guard<std::mutex> lock(mutex);
            connections.emplace_back([this, socket] { Serve(socket); });
        }
    }

    void Stop() {
        stopping = true;
        boost::system::error_code error;
        tcp::socket waker(io);
        waker.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)}, error);
        if (acceptThread.joinable()) acceptThread.join();
        std::vector<std::thread> running;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Closed, not only shut down: a read that waits on a client's
            // pooled connection ends only so.
            for (auto& socket : sockets) socket->close(error);
            running.swap(connections);
        }
        for (std::thread& connection : running) connection.join();
    }
};

FakeProxy::FakeProxy(int port, bool signInRequired) : server_(std::make_unique<Server>()) {
    server_->port = port;
    server_->signInRequired = signInRequired;
    boost::system::error_code error;
    const tcp::endpoint endpoint{asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)};
    server_->acceptor.open(endpoint.protocol(), error);
    if (!error) server_->acceptor.set_option(tcp::acceptor::reuse_address(true), error);
    if (!error) server_->acceptor.bind(endpoint, error);
    if (!error) server_->acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error) {
        server_->acceptor.close(error);
        return;
    }
    server_->acceptThread = std::thread([server = server_.get()] { server->Accept(); });
}

FakeProxy::~FakeProxy() {
    if (Listening()) server_->Stop();
}

bool FakeProxy::Listening() const { return server_->acceptor.is_open(); }

std::vector<std::string> FakeProxy::Requests() {
    std::lock_guard<std::mutex> lock(server_->mutex);
    return server_->requests;
}

std::string FakeProxy::Address() const { return "127.0.0.1:" + std::to_string(server_->port); }
