/*
 * Accepts loopback connections and plays back whatever bytes a test's script returns, well-formed
 * or not. The acceptor thread hands a connection to a new thread, which reads one request, asks
 * the script, records the request, waits out the delay, sends and closes. One mutex and condition
 * variable guard the recorded requests and the stop flag, and serve both tests waiting for
 * requests and delays cut short at shutdown. The script runs outside that lock and possibly on
 * several threads at once, so it has to cope with concurrent calls.
 */
#pragma once
// A raw-socket HTTP server on 127.0.0.1 for the bridge tests: each connection on its own thread,
// the answer scripted per request, every request kept for inspection.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bridge_test {

struct Request {
    // Includes the blank line that ends the headers. If the connection ended before one came, this
    // holds everything received and body is empty.
    std::string head;
    std::string body;
};

struct Answer {
    std::string bytes;                  // sent as they are, then the connection is closed
    std::chrono::milliseconds delay{0};  // before answering; ends early when the server stops
};

// Text in extra_headers has to end with its own "\r\n", since Content-Length follows directly. The
// length counts bytes: a body of "{}" gives 2.
inline std::string http_answer(int status, const std::string& body, const std::string& extra_headers = "") {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: application/json\r\n" + extra_headers +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

class FakeServer {
public:
    using Script = std::function<Answer(const Request&)>;

    explicit FakeServer(Script script) : script_(std::move(script)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 64);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        // The socket was bound to port 0, so the kernel chose a free one and getsockname filled it
        // in.
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { accept_loop(); });
    }

    ~FakeServer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        // The acceptor is joined first because it may still add to connections_; after that the
        // list can be walked without a lock.
        acceptor_.join();
        for (auto& connection : connections_) connection.join();
        ::close(listener_);
    }

    std::uint16_t port() const { return port_; }

    // Waits until at least n requests arrived; false after the timeout.
    bool wait_for_requests(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= n; });
    }

    std::vector<Request> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void accept_loop() {
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (stopping_) return;
            }
            pollfd waiting{listener_, POLLIN, 0};
            // The stop notification does not wake poll, so the 20 ms limit bounds how long
            // shutdown waits for this loop.
            if (::poll(&waiting, 1, 20) <= 0) continue;
            int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            connections_.emplace_back([this, connection] { serve(connection); });
        }
    }

    void serve(int connection) {
        Request request = read_request(connection);
        Answer answer = script_(request);
        {
            std::unique_lock lock(mutex_);
            // Recorded before the delay, so wait_for_requests can see a request that is still
            // unanswered.
            requests_.push_back(request);
            changed_.notify_all();
            // The lock is released while waiting, so other connections go on. Their notifications
            // wake this thread too, but only stopping_ ends the delay early.
            changed_.wait_for(lock, answer.delay, [&] { return stopping_; });
        }
        std::string_view rest = answer.bytes;
        while (!rest.empty()) {
            // A client that cancelled may have closed its end; without MSG_NOSIGNAL the resulting
            // SIGPIPE would end the test process.
            ssize_t sent = ::send(connection, rest.data(), rest.size(), MSG_NOSIGNAL);
            if (sent <= 0) break;
            rest.remove_prefix(static_cast<std::size_t>(sent));
        }
        ::close(connection);
    }

    static Request read_request(int connection) {
        std::string bytes;
        char buffer[4096];
        std::size_t end_of_head = std::string::npos;
        std::size_t wanted = 0;
        for (;;) {
            // The 4 is the length of "\r\n\r\n". With that found at 56 and a Content-Length of 2,
            // reading stops at 62 bytes.
            if (end_of_head != std::string::npos && bytes.size() >= end_of_head + 4 + wanted) break;
            ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            bytes.append(buffer, static_cast<std::size_t>(got));
            if (end_of_head == std::string::npos && (end_of_head = bytes.find("\r\n\r\n")) != std::string::npos) {
                auto at = bytes.find("Content-Length: ");
                // 16 is the length of "Content-Length: ", matched in exactly this spelling.
                // Without the header wanted stays 0 and the request ends with its head.
                if (at != std::string::npos && at < end_of_head) wanted = std::stoul(bytes.substr(at + 16));
            }
        }
        if (end_of_head == std::string::npos) return Request{bytes, ""};
        return Request{bytes.substr(0, end_of_head + 4), bytes.substr(end_of_head + 4)};
    }

    Script script_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread acceptor_;
    std::vector<std::thread> connections_;  // touched only by the acceptor, then by the destructor
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    std::vector<Request> requests_;
};

}  // namespace bridge_test
