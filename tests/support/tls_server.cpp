/*
 * Makes a throwaway certificate, listens on a free loopback port and answers HTTPS requests from a
 * table of replies, one connection at a time on its own thread. The constructor is listening
 * before it starts the thread, so a URL works as soon as it returns. set() may change a reply
 * while the thread runs: a mutex covers the table, and serve() copies the reply out before sending
 * it, so a slow reply does not block set().
 */
#include "support/tls_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace testing_support {

TlsServer::TlsServer(const std::filesystem::path& dir) : cert_(dir / "cert.pem"), key_(dir / "key.pem") {
    std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
                          "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
                          key_.string() + "' -out '" + cert_.string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl could not make a certificate");
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx || SSL_CTX_use_certificate_file(ctx, cert_.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, key_.c_str(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("could not load the test certificate");
    ctx_ = ctx;
    // A client that gives up on a slow reply must not end the test with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so the kernel picks a free one at bind; getsockname then reads it back for
    // url().
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("could not listen on 127.0.0.1");
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
}

TlsServer::~TlsServer() {
    // serve() uses both the socket and the TLS context, so the thread is joined before either is
    // released.
    stop_ = true;
    thread_.join();
    ::close(fd_);
    SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
}

void TlsServer::set(const std::string& path, Reply reply) {
    std::lock_guard lock(mutex_);
    replies_[path] = std::move(reply);
}

std::string TlsServer::url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
}

void TlsServer::serve() {
    while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        // The 50 ms limit lets an idle loop notice stop_ soon after the destructor sets it.
        if (::poll(&p, 1, 50) <= 0) continue;
        int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        // A client that connects and then stays silent would hold up the single thread; after 5 s
        // without data the read gives up.
        timeval tv{5, 0};
        ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
        SSL_set_fd(ssl, client);
        if (SSL_accept(ssl) == 1) {
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                int n = SSL_read(ssl, buffer, sizeof buffer);
                if (n <= 0) break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            // For "GET /a HTTP/1.1" start is 4 and the next space is at 6, so the path is "/a".
            auto start = request.find(' ') + 1;
            std::string path = request.substr(start, request.find(' ', start) - start);
            Reply reply{"not found", true, 404};
            {
                std::lock_guard lock(mutex_);
                if (auto it = replies_.find(path); it != replies_.end()) reply = it->second;
            }
            std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " X\r\nConnection: close\r\n";
            if (reply.content_length) head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
            head += "\r\n";
            std::string all = head + reply.body;
            // Chunks are cut from head and body together, so the first one includes the head. A
            // chunk of 0 sends everything in one write.
            std::size_t chunk = reply.chunk ? reply.chunk : all.size();
            bool sent = true;
            for (std::size_t at = 0; sent && at < all.size() && !stop_; at += chunk) {
                if (at > 0) std::this_thread::sleep_for(reply.pause);
                auto n = std::min(chunk, all.size() - at);
                sent = SSL_write(ssl, all.data() + at, static_cast<int>(n)) > 0;
            }
            // The TLS close marks an orderly end, which is how a client recognises the end of a
            // reply without a length.
            if (sent) SSL_shutdown(ssl);
        }
        SSL_free(ssl);
        ::close(client);
    }
}

}  // namespace testing_support
