#pragma once
// A TCP listener on 127.0.0.1 for the tests' stand-ins: each connection is
// served on a thread of its own, and every socket is closed when the
// listener ends, so that no serving thread outlives it.
#include <boost/asio/ip/tcp.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class LoopbackServer {
public:
    using Socket = boost::asio::ip::tcp::socket;
    using Serve = std::function<void(const std::shared_ptr<Socket>& client)>;

    LoopbackServer(int port, Serve serve);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool Listening() const;
    int Port() const { return port_; }
    // A socket of the server's own, such as one to where a proxy forwards,
    // closed with the rest at the end.
    std::shared_ptr<Socket> NewSocket();

private:
    void Accept();

    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_{io_};
    int port_;
    Serve serve_;
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<Socket>> sockets_;
    std::vector<std::thread> connections_;
};
