#pragma once
// A proxy stand-in on 127.0.0.1: it forwards plain HTTP requests and opens
// CONNECT tunnels, and records the head of each request it was given.
#include <memory>
#include <string>
#include <vector>

class FakeProxy {
public:
    // signInRequired: every request is answered 407, as a proxy that wants
    // credentials does.
    explicit FakeProxy(int port, bool signInRequired = false);
    ~FakeProxy();
    FakeProxy(const FakeProxy&) = delete;
    FakeProxy& operator=(const FakeProxy&) = delete;

    bool Listening() const;
    // The head of each request, as the client sent it.
    std::vector<std::string> Requests();
    // "127.0.0.1:PORT", as proxy settings name it.
    std::string Address() const;
    // Requests for port from on 127.0.0.1 go to port to instead, as on a
    // network where only the proxy knows the way there.
    void Reroute(int from, int to);

private:
    struct Server;
    std::unique_ptr<Server> server_;
};
