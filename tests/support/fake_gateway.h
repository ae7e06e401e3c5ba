#pragma once
// A gateway stand-in: an HTTP server on 127.0.0.1 at the port of the
// build's gateway origin, answering every request with one fixed reply.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct GatewayRequest {
    std::string method;
    std::string path;
    std::string apiKey;  // the x-api-key header, exactly as received
    bool hasApiKey = false;
};

class FakeGateway {
public:
    FakeGateway(int status, std::string body);
    ~FakeGateway();
    FakeGateway(const FakeGateway&) = delete;
    FakeGateway& operator=(const FakeGateway&) = delete;

    bool Listening() const { return listener_ != ~0ull; }
    std::vector<GatewayRequest> Requests();

private:
    void Serve();
    void Answer(unsigned long long client);

    int status_;
    std::string body_;
    unsigned long long listener_ = ~0ull;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::vector<GatewayRequest> requests_;
    std::thread thread_;
};

// A JSON model list with the given ids.
std::string ModelList(const std::vector<std::string>& ids);
