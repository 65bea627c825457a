/*
 * Gives tests both ends of a TCP connection on 127.0.0.1. LoopbackListener greets and counts its
 * clients and adds up the bytes they send, all on one thread that polls every socket;
 * ExchangeWithLoopbackPort is a client that sends once and gathers the answer until the other side
 * closes or time runs out. The listener itself keeps a connection open after the greeting, so an
 * exchange with it lasts until the deadline.
 */
#include "tests/support/loopback_tcp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "tests/support/wait_until.h"

namespace {

sockaddr_in LoopbackAddress(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A listening socket on 127.0.0.1, on `port` or, for 0, on one the system picks; its port.
int ListenOnLoopback(int& port) {
    const int listening = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listening < 0) throw std::runtime_error("socket failed");
    sockaddr_in address = LoopbackAddress(port);
    socklen_t length = sizeof address;
    // After a bind to port 0, getsockname puts the port the system picked into `address`, from
    // where it goes back to the caller.
    if (bind(listening, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listening, 16) != 0 ||
        getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(listening);
        throw std::runtime_error(std::string("listening on loopback failed: ") + std::strerror(errno));
    }
    port = ntohs(address.sin_port);
    return listening;
}

}  // namespace

// The port is free only at this moment: the socket is closed before the return, so a caller must
// be ready to find it taken.
int FreeLoopbackPort() {
    int port = 0;
    close(ListenOnLoopback(port));
    return port;
}

// ListenOnLoopback reads and then sets port_, so port_ must be declared before socket_. The thread
// starts in the body, when the members it uses are ready.
LoopbackListener::LoopbackListener() : socket_(ListenOnLoopback(port_)) {
    thread_ = std::thread([this] { Serve(); });
}

LoopbackListener::~LoopbackListener() {
    // Serve notices the flag after at most one poll of about 20 ms. The socket is closed only
    // after the join, as the thread still uses it until then.
    stop_ = true;
    thread_.join();
    close(socket_);
}

void LoopbackListener::Serve() {
    // Entry 0 is the listening socket; the clients follow from 1.
    std::vector<pollfd> watched{{socket_, POLLIN, 0}};
    while (!stop_) {
        if (poll(watched.data(), watched.size(), 20) <= 0) continue;
        if (watched[0].revents & POLLIN) {
            const int client = accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                ++connections_;
                [[maybe_unused]] const ssize_t ignored = write(client, kGreeting, std::strlen(kGreeting));
                // A new entry has revents 0, so the loop below passes over it this round and does
                // not block in read.
                watched.push_back({client, POLLIN, 0});
            }
        }
        for (std::size_t i = 1; i < watched.size();) {
            char chunk[512];
            // Any event counts, a hang-up or an error too, so that read can report the end and the
            // entry is dropped.
            const bool ready = watched[i].revents != 0;
            const ssize_t count = ready ? read(watched[i].fd, chunk, sizeof chunk) : 0;
            if (!ready || count > 0) {
                bytes_received_ += static_cast<std::size_t>(count);
                ++i;
                continue;
            }
            close(watched[i].fd);
            // i stays where it is, because the next client slides into this place: with clients at
            // 1 and 2, erasing 1 moves the other to 1.
            watched.erase(watched.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    for (std::size_t i = 1; i < watched.size(); ++i) close(watched[i].fd);
}

// A refused connection returns with `connected` unset, which tells it from a server that accepts
// and says nothing.
LoopbackExchange ExchangeWithLoopbackPort(int port, const std::string& bytes, std::chrono::milliseconds timeout) {
    LoopbackExchange exchange;
    const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (client < 0) throw std::runtime_error("socket failed");
    const sockaddr_in address = LoopbackAddress(port);
    if (connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(client);
        return exchange;
    }
    exchange.connected = true;
    // The other side may already have closed: a failed write is part of the answer, not an error.
    [[maybe_unused]] const ssize_t sent = send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    const auto deadline = std::chrono::steady_clock::now() + Patient(timeout);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd readable{client, POLLIN, 0};
        // The time left is worked out anew for each read, so a slow sender cannot stretch the
        // total: of 1000 ms, 700 remain after a chunk at 300. A negative value must not reach
        // poll, which would wait without limit.
        if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) break;
        char chunk[512];
        const ssize_t count = read(client, chunk, sizeof chunk);
        if (count <= 0) break;
        exchange.answer.append(chunk, static_cast<std::size_t>(count));
    }
    close(client);
    return exchange;
}
