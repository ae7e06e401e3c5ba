#include "support/fake_gateway.h"

#include "engine/gateway_profile.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace {

int GatewayPort() {
    const size_t colon = GatewayBaseUrl.rfind(':');
    return std::stoi(std::string(GatewayBaseUrl.substr(colon + 1)));
}

std::string ReasonPhrase(int status) {
    switch (status) {
        case 200: return "OK";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        default: return "Error";
    }
}

std::string ReadRequestHead(SOCKET client) {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
        const int got = recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        head.append(buffer, got);
    }
    return head;
}

GatewayRequest ParseRequest(const std::string& head) {
    GatewayRequest request;
    const size_t firstSpace = head.find(' ');
    const size_t secondSpace = head.find(' ', firstSpace + 1);
    request.method = head.substr(0, firstSpace);
    request.path = head.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    for (size_t line = head.find("\r\n"); line != std::string::npos; line = head.find("\r\n", line + 2)) {
        const size_t end = head.find("\r\n", line + 2);
        const std::string header = head.substr(line + 2, end - line - 2);
        const size_t colon = header.find(':');
        if (colon == std::string::npos || _stricmp(header.substr(0, colon).c_str(), "x-api-key") != 0) continue;
        request.hasApiKey = true;
        request.apiKey = header.substr(colon + 1);
        if (!request.apiKey.empty() && request.apiKey[0] == ' ') request.apiKey.erase(0, 1);
    }
    return request;
}

}  // namespace

std::string ModelList(const std::vector<std::string>& ids) {
    std::string body = "{\"object\":\"list\",\"data\":[";
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) body += ',';
        body += "{\"id\":\"" + ids[i] + "\",\"object\":\"model\"}";
    }
    return body + "]}";
}

FakeGateway::FakeGateway(int status, std::string body) : status_(status), body_(std::move(body)) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    BOOL reuse = TRUE;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse), sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(GatewayPort()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 8) != 0) {
        closesocket(listener);
        return;
    }
    listener_ = listener;
    thread_ = std::thread([this] { Serve(); });
}

FakeGateway::~FakeGateway() {
    stopping_ = true;
    if (Listening()) closesocket(static_cast<SOCKET>(listener_));
    if (thread_.joinable()) thread_.join();
    WSACleanup();
}

std::vector<GatewayRequest> FakeGateway::Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void FakeGateway::Serve() {
    while (!stopping_) {
        const SOCKET client = accept(static_cast<SOCKET>(listener_), nullptr, nullptr);
        if (client == INVALID_SOCKET) break;
        Answer(client);
    }
}

void FakeGateway::Answer(unsigned long long client) {
    const SOCKET socket = static_cast<SOCKET>(client);
    const GatewayRequest request = ParseRequest(ReadRequestHead(socket));
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
    }
    const std::string reply = "HTTP/1.1 " + std::to_string(status_) + " " + ReasonPhrase(status_) +
                              "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body_.size()) +
                              "\r\nConnection: close\r\n\r\n" + body_;
    send(socket, reply.data(), static_cast<int>(reply.size()), 0);
    shutdown(socket, SD_SEND);
    closesocket(socket);
}
