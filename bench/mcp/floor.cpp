// mcp_floor PING_BODY_FILE LIST_BODY_FILE
// The floor of the MCP benchmark: the least an HTTP/1.1 server on the loopback can do for a POST.
// One thread, epoll, no parsing beyond the end of the head and Content-Length; it answers a fixed
// body of the given size (the list's when the request names tools/list, else the ping's) and keeps
// the connection unless the request says close. Prints its port.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>

namespace {

std::string answer_of(const char* file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream body;
    body << in.rdbuf();
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.str().size()) +
           "\r\n\r\n" + body.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string ping = answer_of(argv[1]), list = answer_of(argv[2]);
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener, 1024) != 0) return 1;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &size);
    std::printf("%d\n", ntohs(addr.sin_port));
    std::fflush(stdout);

    int poll = ::epoll_create1(0);
    epoll_event event{EPOLLIN, {.fd = listener}};
    ::epoll_ctl(poll, EPOLL_CTL_ADD, listener, &event);
    std::unordered_map<int, std::string> pending;
    epoll_event ready[256];
    char chunk[65536];
    for (;;) {
        int n = ::epoll_wait(poll, ready, 256, -1);
        for (int i = 0; i < n; ++i) {
            int fd = ready[i].data.fd;
            if (fd == listener) {
                int client;
                while ((client = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK)) >= 0) {
                    int one = 1;
                    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    int room = 1 << 20;  // so that one send takes a whole answer
                    ::setsockopt(client, SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
                    epoll_event e{EPOLLIN, {.fd = client}};
                    ::epoll_ctl(poll, EPOLL_CTL_ADD, client, &e);
                }
                continue;
            }
            auto& in = pending[fd];
            bool gone = false;
            for (;;) {
                auto got = ::recv(fd, chunk, sizeof chunk, 0);
                if (got > 0) in.append(chunk, static_cast<std::size_t>(got));
                else {
                    gone = got == 0;
                    break;
                }
            }
            bool close_after = gone;
            for (;;) {
                auto head_end = in.find("\r\n\r\n");
                if (head_end == std::string::npos) break;
                auto at = in.find("Content-Length: ");
                std::size_t length = at < head_end ? std::strtoul(in.c_str() + at + 16, nullptr, 10) : 0;
                if (in.size() < head_end + 4 + length) break;
                bool wants_list = in.find("tools/list", head_end) != std::string::npos;
                bool wants_close = in.find("Connection: close") < head_end;
                const auto& out = wants_list ? list : ping;
                ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);  // the send buffer holds it whole
                in.erase(0, head_end + 4 + length);
                if (wants_close) {
                    close_after = true;
                    break;
                }
            }
            if (close_after) {
                pending.erase(fd);
                ::close(fd);
            }
        }
    }
}
