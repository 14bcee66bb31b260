/*
 * Checks the bridge's HTTP client from the inside out. The first tests feed bytes straight to the
 * response parser, the chunk decoder and the header value and base64 encoders. The later ones run
 * exchange against a fake server on the loopback address and look at the exact head it sends, at
 * which of its three outcomes (Reply, NotConnected or Lost) comes back, and at when it hands the
 * watched input to someone else.
 */
#include "http.hpp"

#include <gtest/gtest.h>

#include "bridge/fake_server.hpp"
#include "bridge/support.hpp"

#include <optional>
#include <string>

using namespace std::string_literals;

namespace {

struct ResponseCase {
    const char* name;
    std::string bytes;
    std::optional<std::uint16_t> status;  // nothing: not a usable answer
    std::string body;
};

TEST(BridgeHttp, ParsesResponses) {
    // The body is whatever follows the empty line, up to the end of the bytes: a Content-Length of
    // 2 does not cut the ten digits short. It is dechunked only if Transfer-Encoding is the single
    // word chunked, in any case and with spaces around it; "gzip, chunked" leaves the raw chunks.
    // The status has to fit 16 bits, so 65536 is refused while +204 passes. The head must be
    // UTF-8, the body need not be.
    const ResponseCase cases[] = {
        {"plain", "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n{}", 200, "{}"},
        {"chunked with capital C", "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 200,
         "hello"},
        {"chunked header with spaces and mixed case", "HTTP/1.1 200 OK\r\ntransfer-ENCODING :  chunked \r\n\r\n2\r\nok\r\n0\r\n", 200,
         "ok"},
        {"several codings are not chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n",
         200, "2\r\nok\r\n0\r\n\r\n"},
        {"content-length is not consulted", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n0123456789", 200, "0123456789"},
        {"any status", "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Bearer\r\n\r\n{\"error\":{}}", 401, "{\"error\":{}}"},
        {"status with plus sign", "HTTP/1.1 +204 No Content\r\n\r\n", 204, ""},
        {"status line alone", "HTTP/1.1 200\r\n\r\nx", 200, "x"},
        {"line without colon skipped", "HTTP/1.1 200 OK\r\nnonsense\r\n\r\nbody", 200, "body"},
        {"three bytes", "HTT", std::nullopt, ""},
        {"no end of head", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n", std::nullopt, ""},
        {"negative status", "HTTP/1.1 -200 OK\r\n\r\n", std::nullopt, ""},
        {"status too large", "HTTP/1.1 65536 OK\r\n\r\n", std::nullopt, ""},
        {"status not a number", "HTTP/1.1 OK 200\r\n\r\n", std::nullopt, ""},
        {"head not UTF-8", "HTTP/1.1 200 OK\r\nX: \xff\r\n\r\n{}", std::nullopt, ""},
        {"chunked without last chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", std::nullopt, ""},
        {"body bytes need not be UTF-8", "HTTP/1.1 200 OK\r\n\r\n\xff\xfe", 200, "\xff\xfe"},
    };
    for (const auto& c : cases) {
        auto reply = bridge::parse_response(c.bytes);
        ASSERT_EQ(reply.has_value(), c.status.has_value()) << c.name;
        // Both sides agree that there is no usable answer, so there is no status or body to
        // compare.
        if (!reply) continue;
        EXPECT_EQ(reply->status, *c.status) << c.name;
        EXPECT_EQ(reply->body, c.body) << c.name;
    }
}

TEST(BridgeHttp, DechunksLeniently) {
    // Sizes are hexadecimal in either case, so 1A and 1a both mean 26 bytes. A zero-size chunk
    // must be reached, otherwise the body counts as cut short. The two largest sizes test the
    // arithmetic: 10000000000000000 is 2^64 and does not fit 64 bits, while ffffffffffffffff fits,
    // but adding the two bytes after the data would wrap it round to 1.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"5\r\nhello\r\n0\r\n\r\n", "hello"},
        {"5\r\nhello\r\n6\r\n world\r\n0\r\n", "hello world"},
        {"5\r\nhelloXY0\r\n\r\n", "hello"},                      // the two bytes after data need not be CR LF
        {"1A;name=value\r\n"s + std::string(26, 'a') + "\r\n0\r\n\r\n", std::string(26, 'a')},  // extension ignored
        {"1a\r\n"s + std::string(26, 'b') + "\r\n0\r\n", std::string(26, 'b')},
        {"+3\r\nabc\r\n0\r\n", "abc"},
        {" 3 \r\nabc\r\n0\r\n", "abc"},
        {"0\r\nTrailer: x\r\n\r\n", ""},                          // trailers ignored
        {"0\r\n", ""},
        {"5\r\nhello\r\n", std::nullopt},                         // no zero-size chunk
        {"", std::nullopt},
        {"5\r\nhel", std::nullopt},                               // data cut short
        {"5\r\nhello", std::nullopt},                             // no room for the two bytes after data
        {"5\r\nhello\r", std::nullopt},
        {"zz\r\nhello\r\n0\r\n", std::nullopt},
        {"\r\nhello\r\n0\r\n", std::nullopt},                     // empty size
        {"+\r\n0\r\n", std::nullopt},
        {"-5\r\nhello\r\n0\r\n", std::nullopt},
        {"10000000000000000\r\nx\r\n0\r\n", std::nullopt},        // more than 64 bits
        {"ffffffffffffffff\r\nx\r\n0\r\n", std::nullopt},         // 64 bits, but no such data
        {"5 no line end", std::nullopt},
        {"\xff\r\n0\r\n", std::nullopt},                          // size line not UTF-8
    };
    // Whole optionals are compared, which keeps an empty body ("0\r\n") apart from no body at all
    // (""). PrintToString makes the CR, LF and other bytes readable in a failure.
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(bridge::dechunk(input), expected) << testing::PrintToString(input);
    }
}

TEST(BridgeHttp, HeaderValuesTravelSafely) {
    // Printable ASCII without a space at either end goes out as it is; the rest is wrapped in
    // base64. A CR LF left in place would begin a header line of its own. A value that already
    // looks wrapped is wrapped once more, or the receiver would decode it to something else; with
    // only the opening part it cannot be mistaken and stays plain.
    const std::pair<std::string, std::string> cases[] = {
        {"2025-06-18", "2025-06-18"},
        {"", ""},
        {"list_invoices", "list_invoices"},
        {"açık", "=?base64?YcOnxLFr?="},
        {" lead", "=?base64?IGxlYWQ=?="},
        {"trail ", "=?base64?dHJhaWwg?="},
        {"a\tb", "=?base64?YQli?="},
        {"a\r\nInjected: 1", "=?base64?YQ0KSW5qZWN0ZWQ6IDE=?="},
        {"=?base64?YQ==?=", "=?base64?PT9iYXNlNjQ/WVE9PT89?="},
        {"=?base64?only-start", "=?base64?only-start"},
        {"x\x7f", "=?base64?eH8=?="},
    };
    for (const auto& [value, sent] : cases) EXPECT_EQ(bridge::header_safe(value), sent) << value;
}

TEST(BridgeHttp, Base64MatchesTheStandardAlphabet) {
    EXPECT_EQ(bridge::base64(""), "");
    EXPECT_EQ(bridge::base64("f"), "Zg==");
    EXPECT_EQ(bridge::base64("fo"), "Zm8=");
    EXPECT_EQ(bridge::base64("foo"), "Zm9v");
    // Reaches the last two letters of the alphabet: the bits 111110 111111 1111 are 62, 63 and,
    // filled up with two zero bits, 60, which gives +, / and 8.
    EXPECT_EQ(bridge::base64("\xfb\xff"), "+/8=");
}

TEST(BridgeHttp, SendsTheExactRequestHead) {
    bridge_test::FakeServer server([](const bridge_test::Request&) {
        return bridge_test::Answer{bridge_test::http_answer(200, "{\"result\":{}}")};
    });
    bridge::Endpoint endpoint{server.port(), "secret"};
    auto outcome = bridge::exchange(endpoint, {{"MCP-Protocol-Version", "2025-06-18"}, {"Mcp-Method", "tools/call"}},
                                    "{\"id\":1}", {});
    ASSERT_TRUE(std::holds_alternative<bridge::Reply>(outcome));
    EXPECT_EQ(std::get<bridge::Reply>(outcome).body, "{\"result\":{}}");
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // The extra headers follow the fixed ones in the order given. Content-Length is 8 because
    // {"id":1} has eight bytes.
    EXPECT_EQ(requests[0].head, "POST /mcp HTTP/1.1\r\n"
                                "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"
                                "Authorization: Bearer secret\r\n"
                                "Content-Type: application/json\r\n"
                                "Accept: application/json, text/event-stream\r\n"
                                "Content-Length: 8\r\n"
                                "Connection: close\r\n"
                                "MCP-Protocol-Version: 2025-06-18\r\n"
                                "Mcp-Method: tools/call\r\n"
                                "\r\n");
    EXPECT_EQ(requests[0].body, "{\"id\":1}");
}

TEST(BridgeHttp, TellsNotConnectedFromLost) {
    // The difference decides what forward may do next. NotConnected means the request was not
    // delivered, so the main program can be started and the request sent. After Lost it may
    // already have been carried out, so it is not repeated.
    bridge::Endpoint closed{bridge_test::unused_port(), "t"};
    EXPECT_TRUE(std::holds_alternative<bridge::NotConnected>(bridge::exchange(closed, {}, "{}", {})));

    bridge_test::FakeServer hangs_up([](const bridge_test::Request&) { return bridge_test::Answer{""}; });
    EXPECT_TRUE(std::holds_alternative<bridge::Lost>(bridge::exchange({hangs_up.port(), "t"}, {}, "{}", {})));

    bridge_test::FakeServer silent([](const bridge_test::Request&) {
        return bridge_test::Answer{bridge_test::http_answer(200, "{}"), std::chrono::seconds(5)};
    });
    // The 100 ms for reading run out long before the server's 5 s. The request was delivered by
    // then, so this is Lost too.
    bridge::HttpTimeouts short_read{std::chrono::milliseconds(2000), std::chrono::milliseconds(100)};
    EXPECT_TRUE(std::holds_alternative<bridge::Lost>(bridge::exchange({silent.port(), "t"}, {}, "{}", short_read)));
}

}  // namespace

// The thread that read the request keeps reading its input unless the exchange must wait: a
// request too large for the socket's buffer hands the input over before its send waits, and
// still arrives whole.
TEST(BridgeHttp, HandsTheInputOverOnlyWhenASendMustWait) {
    struct Case {
        const char* name;
        std::size_t body_size;
        int hand_overs;
    };
    // 32u << 20 is 33554432 bytes. However often that send has to wait, the input is handed over
    // once.
    const Case cases[] = {{"small request", 100, 0}, {"request larger than any socket buffer", 32u << 20, 1}};
    bridge_test::FakeServer server([](const bridge_test::Request& request) {
        return bridge_test::Answer{bridge_test::http_answer(200, std::to_string(request.body.size()))};
    });
    int quiet_input[2];
    ASSERT_EQ(::pipe(quiet_input), 0);  // nothing is ever written to it
    for (const auto& c : cases) {
        int hand_overs = 0;
        bridge::InputWatch watch{quiet_input[0], [&hand_overs] { ++hand_overs; }};
        bridge::watch_input(&watch);
        auto outcome = bridge::exchange({server.port(), "t"}, {}, std::string(c.body_size, 'x'), {});
        // The bridge holds a pointer to the local watch, so it is taken back before the watch goes
        // out of scope.
        bridge::watch_input(nullptr);
        auto* reply = std::get_if<bridge::Reply>(&outcome);
        ASSERT_TRUE(reply) << c.name;
        EXPECT_EQ(reply->body, std::to_string(c.body_size)) << c.name;
        EXPECT_EQ(hand_overs, c.hand_overs) << c.name;
    }
    ::close(quiet_input[0]);
    ::close(quiet_input[1]);
}
