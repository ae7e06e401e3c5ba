#include "support/loopback_server.h"

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

LoopbackServer::LoopbackServer(int port, Serve serve) : port_(port), serve_(std::move(serve)) {
    boost::system::error_code error;
    const tcp::endpoint endpoint{asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)};
    acceptor_.open(endpoint.protocol(), error);
    if (!error) acceptor_.set_option(tcp::acceptor::reuse_address(true), error);
    if (!error) acceptor_.bind(endpoint, error);
    if (!error) acceptor_.listen(asio::socket_base::max_listen_connections, error);
    if (error) {
        acceptor_.close(error);
        return;
    }
    acceptThread_ = std::thread([this] { Accept(); });
}

// Wakes the blocked accept with a connection of its own, then closes every
// socket: under Wine only a close, not a shutdown, ends a read that waits
// on a client's pooled connection.
LoopbackServer::~LoopbackServer() {
    if (!Listening()) return;
    stopping_ = true;
    boost::system::error_code error;
    tcp::socket waker(io_);
    waker.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_)}, error);
    if (acceptThread_.joinable()) acceptThread_.join();
    std::vector<std::thread> running;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& socket : sockets_) socket->close(error);
        // Joining outside the lock lets a serving thread still call NewSocket, which takes mutex_,
        // without both waiting on each other.
        running.swap(connections_);
    }
    for (std::thread& connection : running) connection.join();
}

bool LoopbackServer::Listening() const { return acceptor_.is_open(); }

std::shared_ptr<LoopbackServer::Socket> LoopbackServer::NewSocket() {
    auto socket = std::make_shared<Socket>(io_);
    std::lock_guard<std::mutex> lock(mutex_);
    sockets_.push_back(socket);
    return socket;
}

void LoopbackServer::Accept() {
    while (!stopping_) {
        auto socket = std::make_shared<Socket>(io_);
        boost::system::error_code error;
        acceptor_.accept(*socket, error);
        // The waker connects only after stopping_ is set, so its connection is never served.
        if (error || stopping_) break;
        std::lock_guard<std::mutex> lock(mutex_);
        sockets_.push_back(socket);
        connections_.emplace_back([this, socket] { serve_(socket); });
    }
}
