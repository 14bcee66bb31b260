// mcp_load PORT TOKEN BODY CLIENTS REQUESTS close|keep
// Sends REQUESTS POSTs of BODY to 127.0.0.1:PORT/mcp from CLIENTS threads, each waiting for its
// answer before the next, over a new connection per request (close) or one per client (keep).
// Prints one line: requests per second, median and p99 latency in milliseconds, and the size of
// the last answer's body. Blocking sockets and no parsing beyond Content-Length, so that the
// client costs as little as it can and the servers' differences show.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int connect_to(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        std::perror("connect");
        std::exit(1);
    }
    return fd;
}

bool send_all(int fd, const std::string& data) {
    for (std::size_t at = 0; at < data.size();) {
        auto n = ::send(fd, data.data() + at, data.size() - at, MSG_NOSIGNAL);
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

// One whole answer; its body size, or -1 on any failure or a status other than 200.
long read_answer(int fd, std::string& buffer) {
    std::size_t head_end;
    char chunk[65536];
    while ((head_end = buffer.find("\r\n\r\n")) == std::string::npos) {
        auto n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return -1;
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
    if (buffer.compare(0, 12, "HTTP/1.1 200") != 0) return -1;
    std::size_t length = 0;
    for (std::size_t at = buffer.find("\r\n"); at < head_end; at = buffer.find("\r\n", at + 2)) {
        if (strncasecmp(buffer.c_str() + at + 2, "content-length:", 15) == 0)
            length = std::strtoul(buffer.c_str() + at + 17, nullptr, 10);
    }
    std::size_t total = head_end + 4 + length;
    while (buffer.size() < total) {
        auto n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return -1;
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
    buffer.erase(0, total);
    return static_cast<long>(length);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: mcp_load PORT TOKEN BODY CLIENTS REQUESTS close|keep\n");
        return 2;
    }
    int port = std::atoi(argv[1]);
    std::string token = argv[2], body = argv[3];
    int clients = std::atoi(argv[4]);
    long total = std::atol(argv[5]);
    bool keep = std::strcmp(argv[6], "keep") == 0;
    std::string request = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                          "\r\nAuthorization: Bearer " + token +
                          "\r\nContent-Type: application/json\r\nAccept: application/json, text/event-stream"
                          "\r\nMCP-Protocol-Version: 2025-06-18\r\nContent-Length: " +
                          std::to_string(body.size()) + (keep ? "\r\n" : "\r\nConnection: close\r\n") + "\r\n" + body;

    std::atomic<long> next{0};
    std::atomic<bool> failed{false};
    std::atomic<long> last_size{0};
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(clients));
    auto started = Clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            auto& mine = latencies[static_cast<std::size_t>(c)];
            std::string buffer;
            int fd = -1;
            while (next.fetch_add(1) < total && !failed) {
                auto t0 = Clock::now();
                if (fd < 0) fd = connect_to(port);
                long size = send_all(fd, request) ? read_answer(fd, buffer) : -1;
                if (size < 0) {
                    failed = true;
                    break;
                }
                if (!keep) {
                    ::close(fd);
                    fd = -1;
                    buffer.clear();
                }
                mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                last_size = size;
            }
            if (fd >= 0) ::close(fd);
        });
    for (auto& t : threads) t.join();
    double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    if (failed) {
        std::fprintf(stderr, "mcp_load: a request failed\n");
        return 1;
    }
    std::vector<double> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    std::printf("%.0f %.4f %.4f %ld\n", static_cast<double>(all.size()) / seconds, all[all.size() / 2],
                all[std::min(all.size() - 1, all.size() * 99 / 100)], last_size.load());
    return 0;
}
