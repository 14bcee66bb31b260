// The HTTP facility against a loopback server: what goes out, what comes back, and where requests
// may not go.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

#include "framework/http.hpp"
#include "loopback_listener.hpp"

using namespace framework;
using namespace framework::http;
using namespace std::chrono_literals;

namespace {

// Accepts connections on 127.0.0.1 and answers each request with what the test's handler writes.
class LoopbackServer {
public:
    using Handler = std::function<void(int fd, const std::string& request)>;

    explicit LoopbackServer(Handler handler) : handler_(std::move(handler)) {
        LoopbackListener listener;
        listener_ = listener.fd;
        port_ = listener.port;
        // Started in the constructor's body, when all members exist, since serve uses several that
        // are declared after thread_.
        thread_ = std::thread([this] { serve(); });
    }

    ~LoopbackServer() {
        // Shutting the listener down makes the blocked accept fail, which ends serve. That thread
        // is joined first because it alone appends to connections_; only then can the list be
        // walked. A handler that is still waiting delays the destructor.
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
        for (auto& t : connections_) t.join();
    }

    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

    std::vector<std::string> requests() {
        // Returns a copy made under the lock, because connection threads may still be appending.
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void serve() {
        while (!stop_) {
            int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) return;
            // Each connection gets its own thread, so a handler that stalls does not keep the next
            // request from being accepted. Capturing this works because the destructor joins them
            // all.
            connections_.emplace_back([this, fd] {
                std::string request;
                char buffer[4096];
                // The blank line may arrive split over two reads, so the whole text is searched
                // each time.
                while (request.find("\r\n\r\n") == std::string::npos) {
                    auto n = ::read(fd, buffer, sizeof buffer);
                    // If the client closes early, the partial request is still recorded and passed
                    // to the handler.
                    if (n <= 0) break;
                    request.append(buffer, static_cast<std::size_t>(n));
                }
                auto header_end = request.find("\r\n\r\n");
                auto length_at = request.find("Content-Length: ");
                // The length counts only when it stands before the blank line, so the same words
                // inside a body are ignored. The search is case-sensitive.
                if (header_end != std::string::npos && length_at != std::string::npos && length_at < header_end) {
                    // 16 is the length of "Content-Length: "; stoul stops at the line end after
                    // the digits.
                    auto length = std::stoul(request.substr(length_at + 16));
                    // The 4 covers the blank line itself. With header_end at 200 and a 32-byte
                    // body, reading goes on until 236 bytes are there.
                    while (request.size() < header_end + 4 + length) {
                        auto n = ::read(fd, buffer, sizeof buffer);
                        if (n <= 0) break;
                        request.append(buffer, static_cast<std::size_t>(n));
                    }
                }
                {
                    std::lock_guard lock(mutex_);
                    // Recorded before the handler replies, so a test that has received an answer
                    // is sure to find its request in the list.
                    requests_.push_back(request);
                }
                handler_(fd, request);
                ::close(fd);
            });
        }
    }

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::vector<std::thread> connections_;
    std::mutex mutex_;
    std::vector<std::string> requests_;
};

void write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        // A large body may be accepted in parts, so the loop drops what was written and goes on.
        // It gives up silently on an error, such as a client that has gone.
        auto n = ::write(fd, data.data(), data.size());
        if (n <= 0) return;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

ScopeEntry url_entry(std::string pattern) { return {ScopeEntry::Kind::Url, std::move(pattern)}; }

// Grants just this server's origin, port included. The switch is needed as well, because plain
// http is refused even when the scope lists it.
ClientOptions loopback_options(const LoopbackServer& server) {
    ClientOptions options;
    options.scope.allow = {url_entry(server.origin() + "/*")};
    options.allow_loopback_http = true;
    return options;
}

Result<ResponseMeta> send_sync(Client& client, RequestId id) {
    std::promise<Result<ResponseMeta>> done;
    // The callback refers to a promise on this stack, which stays alive because get blocks until
    // the callback has set it.
    client.send(id, [&](Result<ResponseMeta> meta) { done.set_value(std::move(meta)); });
    return done.get_future().get();
}

// Asks for one chunk at a time until the end marker, whose own data is not added. An error
// discards what was read so far.
Result<std::string> read_all(Client& client, RequestId id) {
    std::string body;
    for (;;) {
        // A promise can be set only once, so each round needs a new one.
        std::promise<Result<BodyChunk>> done;
        client.read_body(id, [&](Result<BodyChunk> chunk) { done.set_value(std::move(chunk)); });
        auto chunk = done.get_future().get();
        if (!chunk) return fail(chunk.error());
        if (chunk->end) return body;
        // An empty chunk that is not the end would bring no progress.
        EXPECT_FALSE(chunk->data.empty());
        body.append(chunk->data.begin(), chunk->data.end());
    }
}

}  // namespace

TEST(HttpScope, AllowsOnlyTheGrantedHttpsAddresses) {
    ClientOptions scope;
    scope.scope.allow = {url_entry("https://portal.test/*"), url_entry("https://tcmb.test/kurlar/*")};
    // The refused addresses differ from a grant in one respect each. Port 443 is the https default
    // and matches, while 8443 does not; text before "@" is user information, so that host is
    // evil.test; dots and slashes written as %2e and %2F cannot leave /kurlar/, yet a harmless
    // escape such as %7e passes.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://portal.test/earsiv-services/dispatch", true},
        {"https://PORTAL.test:443/index.jsp", true},
        {"https://portal.test", true},
        {"http://portal.test/earsiv-services/dispatch", false},
        {"https://portal.test:8443/x", false},
        {"https://portal.test.evil.test/x", false},
        {"https://portal.test@evil.test/x", false},
        {"https://tcmb.test/kurlar/202503/03032025.xml", true},
        {"https://tcmb.test/kurlar/../kur.html", false},
        {"https://tcmb.test/kurlar/%2e%2e/kur.html", false},
        {"https://tcmb.test/kurlar%2F..%2Fx", false},
        {"https://tcmb.test/kurlar/..%2F..%2Fkur.html", false},
        {"https://tcmb.test/kurlar/%7e/a.xml#part", true},
        {"https://tcmb.test/kur.html", false},
        {"https://tcmb.test/kurlar", false},
        {"https://portal.test/a\r\nHost: x", false},
        {"ftp://portal.test/x", false},
        {"not a url", false},
        {"http://127.0.0.1:8080/x", false},
    };
    for (const auto& [url, allowed] : cases) EXPECT_EQ(in_scope(scope, url), allowed) << url;

    scope.scope.allow.push_back(url_entry("http://127.0.0.1:8080/*"));
    EXPECT_FALSE(in_scope(scope, "http://127.0.0.1:8080/x")) << "plain http needs the test-only switch";
    scope.allow_loopback_http = true;
    EXPECT_TRUE(in_scope(scope, "http://127.0.0.1:8080/x"));
    EXPECT_FALSE(in_scope(scope, "http://127.0.0.2:8080/x"));
}

TEST(HttpScope, LegacyRenegotiationOnlyForThePortalOrigin) {
    ClientOptions options;
    options.legacy_renegotiation_origin = "https://portal.test";
    // The whole origin decides, not the path: /x on the portal qualifies, the same host on port
    // 444 does not.
    EXPECT_TRUE(allows_legacy_renegotiation(options, *normalize_url("https://portal.test/x")));
    EXPECT_FALSE(allows_legacy_renegotiation(options, *normalize_url("https://tcmb.test/kurlar/x")));
    EXPECT_FALSE(allows_legacy_renegotiation(options, *normalize_url("https://portal.test:444/x")));
    EXPECT_FALSE(allows_legacy_renegotiation(ClientOptions{}, *normalize_url("https://portal.test/x")));

    // The portal origin comes out in lower case, so a differently written setting still matches
    // normalized addresses. The scope is taken from the "http/fetch" permission, and the loopback
    // switch stays off.
    Context context;
    context.portal_origin = "https://Portal.test";
    context.permissions.scopes["http/fetch"].allow = {{ScopeEntry::Kind::Url, "https://portal.test/*"}};
    auto made = options_from(context);
    EXPECT_EQ(made.legacy_renegotiation_origin, "https://portal.test");
    ASSERT_EQ(made.scope.allow.size(), 1u);
    EXPECT_EQ(made.scope.allow[0].pattern, "https://portal.test/*");
    EXPECT_FALSE(made.allow_loopback_http);
}

TEST(HttpClient, SendsHeadersAsGivenAndReturnsEverySetCookie) {
    // The reply combines a redirect, two cookie headers in different letter case and a 5-byte
    // body, so one exchange covers all three.
    LoopbackServer server([](int fd, const std::string&) {
        write_all(fd,
                  "HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nSet-Cookie: A=1; Path=/\r\n"
                  "X-Other: y\r\nset-cookie: B=2\r\nContent-Length: 5\r\n\r\nhello");
    });
    Client client(loopback_options(server));
    Request request;
    request.url = server.origin() + "/earsiv-services/assos-login";
    request.method = "POST";
    // The mixed letter case is deliberate: the checks on the sent text below look for the names
    // exactly as given here.
    request.headers = {{"content-type", "application/x-www-form-urlencoded;charset=UTF-8"},
                       {"cookie", "J=1; T=2"},
                       {"Referer", server.origin() + "/intragiris.html"}};
    request.body = "assoscmd=anologin&userid=%C3%BC&";
    auto id = client.fetch(request);
    ASSERT_TRUE(id) << id.error();
    auto meta = send_sync(client, *id);
    ASSERT_TRUE(meta) << meta.error();
    EXPECT_EQ(meta->status, 302) << "redirects are not followed";
    std::vector<std::string> cookies;
    // Cookies must arrive as separate entries and in order, since joining them with commas would
    // make them ambiguous.
    for (const auto& h : meta->headers) {
        if (strcasecmp(h.name.c_str(), "set-cookie") == 0) cookies.push_back(h.value);
    }
    EXPECT_EQ(cookies, (std::vector<std::string>{"A=1; Path=/", "B=2"}));
    EXPECT_EQ(*read_all(client, *id), "hello");

    auto sent = server.requests().at(0);
    EXPECT_NE(sent.find("POST /earsiv-services/assos-login HTTP/1.1\r\n"), std::string::npos);
    EXPECT_NE(sent.find("\r\ncookie: J=1; T=2\r\n"), std::string::npos);
    EXPECT_NE(sent.find("\r\nReferer: " + server.origin() + "/intragiris.html\r\n"), std::string::npos);
    EXPECT_NE(sent.find("\r\n\r\nassoscmd=anologin&userid=%C3%BC&"), std::string::npos);
    // The server never sends "100 Continue", so a request announcing Expect would wait before
    // sending its body.
    EXPECT_EQ(sent.find("Expect:"), std::string::npos);
    // A second request would mean that the 302 had been followed.
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(HttpClient, ReadsALargeBodyInBoundedChunks) {
    // 3 MiB plus 17 is 3145745 bytes; the odd tail makes the last chunk an uneven one. The handler
    // refers to this string, which outlives the server because it is declared first.
    const std::string big(3 * 1024 * 1024 + 17, 'x');
    LoopbackServer server([&](int fd, const std::string&) {
        write_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(big.size()) + "\r\n\r\n");
        write_all(fd, big);
    });
    Client client(loopback_options(server));
    auto id = client.fetch({.url = server.origin() + "/big"});
    ASSERT_TRUE(id);
    ASSERT_TRUE(send_sync(client, *id));
    std::this_thread::sleep_for(100ms);  // let the transfer run into its buffer limit
    auto body = read_all(client, *id);
    ASSERT_TRUE(body) << body.error();
    EXPECT_EQ(body->size(), big.size());
}

TEST(HttpClient, EndsAStalledRequestAndACancelledOne) {
    std::promise<void> release;
    // Shared, because the handlers of both requests wait on it. The 5-second cap lets the server's
    // destructor finish even when an assertion leaves the test before release is set.
    auto released = release.get_future().share();
    LoopbackServer server([released](int, const std::string&) { released.wait_for(5s); });
    Client client(loopback_options(server));

    Request stalled{.url = server.origin() + "/hang"};
    // Far below the handler's 5 seconds, so it is the client that ends this request.
    stalled.stall_timeout = 200ms;
    auto first = client.fetch(stalled);
    ASSERT_TRUE(first);
    auto meta = send_sync(client, *first);
    ASSERT_FALSE(meta);
    EXPECT_NE(meta.error().find("no data received"), std::string::npos) << meta.error();

    auto second = client.fetch({.url = server.origin() + "/hang"});
    ASSERT_TRUE(second);
    std::promise<Result<ResponseMeta>> done;
    // Sent without waiting, unlike send_sync, because the cancel has to come while the reply is
    // outstanding.
    client.send(*second, [&](Result<ResponseMeta> m) { done.set_value(std::move(m)); });
    // Gives the request time to get under way, so that cancel meets a running transfer.
    std::this_thread::sleep_for(50ms);
    client.cancel(*second);
    auto cancelled = done.get_future().get();
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error(), "cancelled");
    // Frees the waiting handlers, so the server's destructor can join them at once.
    release.set_value();
}

TEST(HttpClient, RefusesBadRequestsBeforeSending) {
    LoopbackServer server([](int fd, const std::string&) { write_all(fd, "HTTP/1.1 204 No Content\r\n\r\n"); });
    Client client(loopback_options(server));
    EXPECT_FALSE(client.fetch({.url = "https://elsewhere.test/"}));
    // A line break inside a value would start a header of its own, so fetch rejects it, as it does
    // a space in a header name or method.
    EXPECT_FALSE(client.fetch({.url = server.origin() + "/", .headers = {{"x", "a\r\nInjected: 1"}}}));
    EXPECT_FALSE(client.fetch({.url = server.origin() + "/", .headers = {{"bad name", "v"}}}));
    EXPECT_FALSE(client.fetch({.url = server.origin() + "/", .method = "get me"}));
    EXPECT_TRUE(server.requests().empty());

    ClientOptions refusing;
    refusing.scope.allow = {url_entry("http://127.0.0.1:1/*")};
    refusing.allow_loopback_http = true;
    Client closed(refusing);
    // The address is in scope, so fetch accepts it; the failure shows only when the request is
    // sent.
    auto id = closed.fetch({.url = "http://127.0.0.1:1/"});
    ASSERT_TRUE(id);
    EXPECT_FALSE(send_sync(closed, *id)) << "a refused connection is an error, not a reply";
}

TEST(HttpCommands, DecodesArgumentsWithTypeChecks) {
    LoopbackServer server([](int fd, const std::string&) {
        write_all(fd, "HTTP/1.1 200 OK\r\nSet-Cookie: A=1\r\nContent-Length: 2\r\n\r\nok");
    });
    Client client(loopback_options(server));
    struct Outcome {
        std::promise<std::string> text;
    };
    auto call = [&](std::string_view op, const Json& args) {
        // The three callbacks share one outcome, and the prefix of the text tells which of them
        // answered.
        auto outcome = std::make_shared<Outcome>();
        handle_command(client, op, args,
                       Reply{[outcome](const Json& j) { outcome->text.set_value("json " + dump(j)); },
                             [outcome](Bytes b) { outcome->text.set_value("bytes " + std::string(b.begin(), b.end())); },
                             [outcome](std::string e) { outcome->text.set_value("error " + e); }});
        return outcome->text.get_future().get();
    };
    // The full message is compared, so the wording is part of what is tested. 1.5 fails as not
    // whole, whereas -1 is whole and fails the range check instead.
    const std::vector<std::pair<Json, std::string>> refusals = {
        {Json::array(), "error arguments must be an object"},
        {Json{{"url", 5}}, "error url must be a string"},
        {Json{{"url", server.origin()}, {"headers", Json{{"a", "b"}}}}, "error headers must be a list of [name, value] pairs"},
        {Json{{"url", server.origin()}, {"stallTimeoutMs", 1.5}}, "error stallTimeoutMs must be a whole number"},
        {Json{{"url", server.origin()}, {"stallTimeoutMs", -1}}, "error stallTimeoutMs is out of range"},
        {Json{{"url", server.origin()}, {"bodyBase64", "abc"}}, "error bodyBase64 is not Base64"},
    };
    for (const auto& [args, expected] : refusals) EXPECT_EQ(call("fetch", args), expected) << dump(args);
    // A number written as a string is not converted.
    EXPECT_EQ(call("fetch_send", Json{{"rid", "1"}}), "error rid must be a whole number");

    // YT0x is Base64 for "a=1", which the last check looks for after the blank line of the sent
    // request.
    auto rid = call("fetch", Json{{"url", server.origin() + "/x"}, {"method", "POST"}, {"bodyBase64", "YT0x"},
                                  {"headers", Json::array({Json::array({"cookie", "J=1"})})}});
    // The refused calls above used up no ids, so the first accepted request gets 1.
    ASSERT_EQ(rid, "json 1");
    // Headers come back as a list of pairs, which keeps their order and spelling and leaves room
    // for repeated names.
    EXPECT_EQ(call("fetch_send", Json{{"rid", 1}}),
              "json {\"status\":200,\"statusText\":\"OK\",\"url\":\"" + server.origin() +
                  "/x\",\"headers\":[[\"Set-Cookie\",\"A=1\"],[\"Content-Length\",\"2\"]]}");
    EXPECT_EQ(call("fetch_read_body", Json{{"rid", 1}}), "bytes ok");
    // Once the body has been delivered, the next read answers with empty bytes, which is how a
    // caller learns of the end.
    EXPECT_EQ(call("fetch_read_body", Json{{"rid", 1}}), "bytes ");
    EXPECT_NE(server.requests().at(0).find("\r\n\r\na=1"), std::string::npos);
}
