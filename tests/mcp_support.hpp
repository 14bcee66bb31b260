#pragma once
// Shared pieces of the MCP tests: running a coroutine to its end, a plain blocking HTTP client over
// loopback, temporary data directories and a recording emitter.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/json.hpp"
#include "framework/runtime.hpp"

namespace mcp_test {

// Blocks the calling thread until the task ends, so call it from a thread that the io_context does
// not need in order to finish the task.
template <class T>
T run(framework::Runtime& rt, framework::awaitable<T> task) {
    // Optional, so that T needs no default constructor. The coroutine fills it through a
    // reference, which stays valid because get() waits for the coroutine to end.
    std::optional<T> out;
    // get() rethrows what the task threw, so the return below is reached only when out holds a
    // value.
    boost::asio::co_spawn(
        rt.io(), [&]() -> framework::awaitable<void> { out.emplace(co_await std::move(task)); }, boost::asio::use_future)
        .get();
    return std::move(*out);
}

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::random_device rd;
        path = std::filesystem::temp_directory_path() / ("korvane-mcp-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        // The error_code overload reports a failed removal instead of throwing, since an exception
        // leaving a destructor would end the process.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string read(const std::string& name = "mcp.json") const {
        // A missing file reads as an empty string, the same as an empty one.
        std::ifstream in(path / name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void write(const std::string& text, const std::string& name = "mcp.json") const {
        std::ofstream out(path / name, std::ios::binary);
        out << text;
    }
};

struct Emitted {
    std::string event;
    framework::Json payload;
};

// Records every event; optionally refuses them.
struct Recorder {
    std::mutex mutex;
    std::vector<Emitted> events;
    bool fail = false;
    // Returns copies in the order recorded, so a caller can look at them after the lock is
    // released while further events arrive.
    std::vector<Emitted> named(const std::string& event) {
        std::lock_guard lock(mutex);
        std::vector<Emitted> out;
        for (const auto& e : events)
            if (e.event == event) out.push_back(e);
        return out;
    }
};

struct HttpReply {
    // Stays 0 when no complete head arrived, which is how a caller tells silence from an answer.
    int status = 0;
    std::string status_line;
    // A repeated header keeps only its last value. Lookups must use lower-case names too.
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string body;
    bool closed = false;  // the server closed the connection after the answer
    framework::Json json() const { return framework::Json::parse(body, nullptr, false); }
    bool has(const std::string& name) const { return headers.count(name) != 0; }
};

// One blocking connection. Bytes received beyond the current response stay in buffer_, so several
// responses can be read in turn from a connection that is kept open.
class Client {
public:
    explicit Client(std::uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // Ten seconds for each receive, so that a silent server fails a test instead of hanging
        // it.
        timeval tv{10, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~Client() { close(); }
    bool connected() const { return connected_; }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // Ends the connection with a reset instead of an orderly close.
    void reset() {
        // Linger switched on with a time of zero makes close() drop unsent data and send a reset.
        // It must be set before the close.
        linger hard{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        close();
    }
    bool send(const std::string& bytes) {
        std::size_t sent = 0;
        // The kernel may take only part of the bytes, so the loop goes on from where it stopped.
        // MSG_NOSIGNAL turns a write to a closed peer into a false result, where SIGPIPE would
        // kill the test process.
        while (sent < bytes.size()) {
            auto n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }
    // Reads one response framed by Content-Length (or by the close of the connection).
    HttpReply read() {
        HttpReply reply;
        std::size_t head_end;
        // The buffer is searched before receiving, because an earlier read may already have left
        // this response in it.
        while ((head_end = buffer_.find("\r\n\r\n")) == std::string::npos)
            if (!fill()) return reply;
        std::istringstream head(buffer_.substr(0, head_end));
        std::getline(head, reply.status_line);
        if (!reply.status_line.empty() && reply.status_line.back() == '\r') reply.status_line.pop_back();
        // In "HTTP/1.1 200 OK" nine characters come before the code, so the three from index 9 are
        // "200", and 12 is the shortest line that holds them.
        if (reply.status_line.size() >= 12) reply.status = std::stoi(reply.status_line.substr(9, 3));
        std::string line;
        while (std::getline(head, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            auto colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::string name = line.substr(0, colon);
            // The cast to unsigned char is needed because tolower is undefined for negative
            // values.
            for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            auto value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.erase(0, 1);
            reply.headers[name] = value;
        }
        buffer_.erase(0, head_end + 4);
        std::size_t length = reply.has("content-length") ? std::stoul(reply.headers["content-length"]) : 0;
        // Part of the body may have come with the head, so only the rest is received. If the
        // connection ends first, the body is what did arrive.
        while (buffer_.size() < length)
            if (!fill()) break;
        reply.body = buffer_.substr(0, length);
        // With a length of 5 and 8 bytes buffered, the last 3 remain as the start of the next
        // response.
        buffer_.erase(0, std::min(length, buffer_.size()));
        return reply;
    }
    // True when the server closes the connection within the receive timeout.
    bool sees_close() {
        while (fill()) {
        }
        return eof_;
    }

private:
    bool fill() {
        char chunk[65536];
        auto n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) {
            // A reset also ends the connection; only the receive timeout does not.
            eof_ = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            return false;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }
    int fd_ = -1;
    bool connected_ = false;
    // Set by fill() when it fails, to tell a connection that ended from a mere timeout.
    bool eof_ = false;
    std::string buffer_;
};

using Headers = std::vector<std::pair<std::string, std::string>>;

// Headers are written exactly as given and none is added but Content-Length. Passing false for
// with_length lets a test omit that one or supply its own.
inline std::string raw_request(const std::string& method, const std::string& target, const Headers& headers,
                               const std::string& body, bool with_length = true) {
    std::string out = method + " " + target + " HTTP/1.1\r\n";
    for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
    if (with_length) out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    out += "\r\n" + body;
    return out;
}

// When the connection or the send fails, the read fails as well and the reply has status 0.
inline HttpReply send_once(std::uint16_t port, const std::string& raw) {
    Client client(port);
    client.send(raw);
    return client.read();
}

// A port on which nothing listens right now.
inline std::uint16_t free_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    // The bind left the port at 0, so the kernel chose one, and getsockname tells which. The
    // socket is closed again before returning, so the port is free but not reserved.
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Holds a listening socket on 127.0.0.1:port so that the server must take another port.
struct Occupied {
    int fd = -1;
    explicit Occupied(std::uint16_t port) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 4) == 0;
    }
    ~Occupied() { ::close(fd); }
    bool ok = false;
};

// A korvane-mcp-harness process: the real server in a process of its own on a data directory. It
// runs until its standard input closes; an optional descriptor limit is set before it starts.
class Harness {
public:
    Harness(const std::filesystem::path& dir, std::uint16_t port, std::optional<rlimit> files = std::nullopt) {
        int in[2], out[2];
        // Close-on-exec keeps the parent's pipe ends out of the child. If the child inherited the
        // write end of its own input, it would never see that input close. The dup2 copies on 0
        // and 1 do not carry the flag.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        // Made before the fork, so that the child has no memory to allocate between fork and exec.
        std::string port_text = std::to_string(port), dir_text = dir.string();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            if (files) ::setrlimit(RLIMIT_NOFILE, &*files);
            ::execl(KORVANE_MCP_HARNESS, KORVANE_MCP_HARNESS, "--port", port_text.c_str(), "--dir", dir_text.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        stdin_ = in[1];
        stdout_ = out[0];
    }
    ~Harness() {
        stop();
        // Reached when the process outlived the wait in stop(). The check on pid_ matters, since
        // kill with -1 would signal every process it may reach.
        if (!waited_ && pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (stdout_ >= 0) ::close(stdout_);
    }
    int pid() const { return pid_; }
    // The port it printed once it listens, or none when it ended or said nothing in time.
    std::optional<std::uint16_t> port(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        std::string line;
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (line.find('\n') == std::string::npos) {
            // Recomputed on each pass, so output that trickles in cannot stretch the limit.
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{stdout_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
            char chunk[64];
            auto n = ::read(stdout_, chunk, sizeof chunk);
            if (n <= 0) return std::nullopt;
            line.append(chunk, static_cast<std::size_t>(n));
        }
        return static_cast<std::uint16_t>(std::stoul(line));
    }
    // Closes its standard input and waits for it to stop its server and end.
    void stop() {
        if (stdin_ < 0) return;
        ::close(stdin_);
        stdin_ = -1;
        // Polls for up to 500 times 10 ms, about 5 seconds. Once waited_ is set the pid has been
        // reaped and must not be signalled again.
        for (int i = 0; i < 500 && !waited_; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) waited_ = true;
            else std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

private:
    pid_t pid_ = -1;
    int stdin_ = -1, stdout_ = -1;
    bool waited_ = false;
};

}  // namespace mcp_test
