#pragma once

// TCP on 127.0.0.1 for tests of what a server lets through: a listener that counts what reaches
// it, and a client that sends a few bytes and takes what comes back.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>

// A port that nothing listened on a moment ago.
int FreeLoopbackPort();

// Takes every connection to its port and counts them and the bytes they bring; it writes a
// greeting first, so a client behind a tunnel would see that it got through.
class LoopbackListener {
public:
    LoopbackListener();
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    static constexpr const char* kGreeting = "listener here\n";
    int Port() const { return port_; }
    int Connections() const { return connections_; }
    std::size_t BytesReceived() const { return bytes_received_; }

private:
    void Serve();

    int port_ = 0;
    int socket_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::atomic<std::size_t> bytes_received_{0};
    std::thread thread_;
};

struct LoopbackExchange {
    bool connected = false;
    std::string answer;  // everything read until the other side closed or `timeout` passed
};

LoopbackExchange ExchangeWithLoopbackPort(int port, const std::string& bytes,
                                          std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));
