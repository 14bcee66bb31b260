#pragma once
// A small HTTPS file server on 127.0.0.1 with a self-signed certificate made at test time.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace testing_support {

struct Reply {
    std::string body;
    bool content_length = true;  // false: no length, the end of the body is the end of the connection
    int status = 200;
    // With a chunk size, the body goes out that many bytes at a time with a pause before each
    // further chunk: a slow line.
    std::size_t chunk = 0;
    std::chrono::milliseconds pause{0};
};

class TlsServer {
public:
    // Writes cert.pem and key.pem into dir.
    explicit TlsServer(const std::filesystem::path& dir);
    ~TlsServer();
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    void set(const std::string& path, Reply reply);
    std::string url(const std::string& path) const;
    const std::filesystem::path& ca_file() const { return cert_; }

private:
    void serve();
    std::filesystem::path cert_, key_;
    void* ctx_ = nullptr;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::map<std::string, Reply> replies_;
    std::thread thread_;
};

}  // namespace testing_support
