/*
 * Drives a running MCP server with raw HTTP requests and checks the replies, the state file in a
 * temporary directory and the events that reach a scripted page. A request passes the checks on
 * its head, then the JSON-RPC layer; a tools/call goes on through the shell callback to the page,
 * and mcp::respond brings the answer back. The fixture starts a server before its tests, and tests
 * that change a limit do so while the server is stopped. Port and token are refreshed by start(),
 * so requests must be built after it. Later tests cover restarts, stops and dropped state with
 * calls in flight.
 */
#include <gtest/gtest.h>

#include <functional>
#include <future>

#include "framework/log.hpp"
#include "mcp/handle.hpp"
#include "mcp/runner.hpp"
#include "mcp/state.hpp"
#include "mcp_support.hpp"

namespace {

using namespace std::chrono_literals;
using framework::Json;
using mcp_test::Client;
using mcp_test::Headers;
using mcp_test::raw_request;

// echo requires a text argument, so validation can be seen to fail; slow is left unanswered by the
// page, so a test can hold a call in flight for as long as it needs.
const char* TOOLS = R"([
  {"name":"echo","annotations":{"readOnlyHint":true},"inputSchema":{"type":"object","required":["text"],
   "properties":{"text":{"type":"string"}}},"x-korvane":{}},
  {"name":"slow","annotations":{"readOnlyHint":false},"inputSchema":{"type":"object"},"x-korvane":{"check":"Faturalar’da"}}])";

// The state sits behind a pointer so a test can drop it and build another on the same directory,
// as a restart of the program would. The recorder and runtime that its callback uses are declared
// earlier and therefore outlive it.
struct Server : ::testing::Test {
    framework::Runtime rt{4, 1};
    mcp_test::TempDir dir;
    mcp_test::Recorder recorder;
    int refreshes = 0;
    std::unique_ptr<mcp::McpState> state;
    std::uint16_t port = 0;
    std::string token;

    Server() {
        state = std::make_unique<mcp::McpState>(
            dir.path, rt.executor(),
            mcp::Shell{[this](const std::string& e, const Json& p) -> framework::Result<void> {
                           {
                               // The lock's scope ends before the answer is made, so the recorder
                               // is not held while respond runs.
                               std::lock_guard lock(recorder.mutex);
                               recorder.events.push_back({e, p});
                           }
                           // The scripted page answers echo at once and leaves slow waiting.
                           if (e == "mcp:call" && p["name"] == "echo") {
                               Json result = Json::object();
                               // The result's text is the dump of the arguments that arrived, so a
                               // test can read from the reply what reached the page.
                               result["content"] = Json::array({{{"type", "text"}, {"text", framework::dump(p["arguments"])}}});
                               mcp::respond(*state->host(), p["id"].get<std::uint64_t>(), result);
                           }
                           return {};
                       },
                       [this] { ++refreshes; }, nullptr});
        // Both limits are set before SetUp starts the server. The deadline leaves room for tests
        // that keep slow waiting, while the short readiness wait keeps the not-ready cases quick.
        state->limits.deadline = 5s;
        state->limits.ready_wait = 300ms;
    }
    ~Server() override {
        // Tests that reset the state leave a null pointer here. Otherwise the server is stopped
        // while the runtime is still there to run the stop.
        if (state) (void)mcp_test::run(rt, mcp::mcp_stop(*state));
    }

    // Returns the status, or null after recording a failure. The bound port can differ from the
    // requested one when that is taken, so it is read from the status, and the token comes from
    // the state file.
    Json start(std::uint16_t first, const char* tools = TOOLS) {
        auto status = mcp_test::run(rt, mcp::mcp_start(*state, first, Json::parse(tools)));
        EXPECT_TRUE(status.ok()) << (status.ok() ? "" : status.error());
        if (!status.ok()) return nullptr;
        port = (*status)["port"].get<std::uint16_t>();
        token = mcp::files::parse_state(dir.read()).token;
        return *status;
    }
    void SetUp() override { start(mcp_test::free_port()); }

    std::string host() const { return "127.0.0.1:" + std::to_string(port); }
    // Tests overwrite entries by position, Host at 0 and Content-Type at 2, so this order must
    // stay and extras go at the end.
    Headers good(Headers extra = {}) const {
        Headers h{{"Host", host()}, {"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}};
        h.insert(h.end(), extra.begin(), extra.end());
        return h;
    }
    // An empty header list stands for the good set, so a request with no headers at all cannot be
    // made through this helper.
    mcp_test::HttpReply post(const std::string& body, Headers headers = {}) {
        return mcp_test::send_once(port, raw_request("POST", "/mcp", headers.empty() ? good() : headers, body));
    }
};

const std::string PING = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";

// Tries the condition before looking at the clock, so one that already holds returns without a
// sleep. After 5 seconds it returns false and leaves the caller to decide how to fail.
bool testing_eventually(const std::function<bool()>& pred) {
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

TEST_F(Server, RefusalsComeInTheirOrderWithoutAnId) {
    auto right = [&] { return "Bearer " + token; };
    // Several rows break more than one rule, and the status shows which check wins: host, origin,
    // token, path, method, then content type. GET /other with a good token gives 404, not 405. The
    // "last character" row keeps 63 characters of the token and swaps the final one for a
    // different letter, so a comparison that skips the end would let it through.
    struct Case {
        const char* what;
        std::string method, target;
        Headers headers;
        int status;
        std::string message;
        std::string extra_header, extra_value;
    } cases[] = {
        {"no host", "POST", "/mcp", {{"Content-Type", "application/json"}}, 403, "Host not allowed", "", ""},
        {"bad host before token", "GET", "/x", {{"Host", "example.com"}}, 403, "Host not allowed", "", ""},
        {"origin", "POST", "/mcp", {{"Host", host()}, {"Origin", "null"}, {"Authorization", right()}}, 403,
         "Origin not allowed", "", ""},
        {"empty origin", "POST", "/mcp", {{"Host", host()}, {"Origin", ""}, {"Authorization", right()}}, 403,
         "Origin not allowed", "", ""},
        {"wrong token before method", "GET", "/mcp", {{"Host", host()}, {"Authorization", "Bearer nope"}}, 401,
         "Unauthorized", "www-authenticate", "Bearer"},
        {"lower-case scheme", "POST", "/mcp", {{"Host", host()}, {"Authorization", "bearer " + token}}, 401,
         "Unauthorized", "www-authenticate", "Bearer"},
        {"two spaces", "POST", "/mcp", {{"Host", host()}, {"Authorization", "Bearer  " + token}}, 401, "Unauthorized",
         "www-authenticate", "Bearer"},
        {"last character", "POST", "/mcp",
         {{"Host", host()}, {"Authorization", "Bearer " + token.substr(0, 63) + (token.back() == 'a' ? "b" : "a")}},
         401, "Unauthorized", "www-authenticate", "Bearer"},
        {"no token", "POST", "/mcp", {{"Host", host()}}, 401, "Unauthorized", "www-authenticate", "Bearer"},
        {"path before method", "GET", "/other", {{"Host", host()}, {"Authorization", right()}}, 404, "Not found", "", ""},
        {"path case", "POST", "/MCP", {{"Host", host()}, {"Authorization", right()}}, 404, "Not found", "", ""},
        {"method", "GET", "/mcp", {{"Host", host()}, {"Authorization", right()}}, 405, "Method not allowed", "allow",
         "POST"},
        {"json-seq", "POST", "/mcp", {{"Host", host()}, {"Authorization", right()}, {"Content-Type", "application/json-seq"}},
         415, "Content-Type must be application/json", "", ""},
        {"text", "POST", "/mcp", {{"Host", host()}, {"Authorization", right()}, {"Content-Type", "text/plain"}}, 415,
         "Content-Type must be application/json", "", ""},
        {"no content type", "POST", "/mcp", {{"Host", host()}, {"Authorization", right()}}, 415,
         "Content-Type must be application/json", "", ""},
    };
    for (const auto& c : cases) {
        auto reply = mcp_test::send_once(port, raw_request(c.method, c.target, c.headers, PING));
        EXPECT_EQ(reply.status, c.status) << c.what;
        auto body = reply.json();
        // The expected text has no id member, not even a null one, because these refusals are
        // decided from the head before an id is known. Comparing the whole dump fixes the member
        // order too.
        EXPECT_EQ(framework::dump(body), R"({"jsonrpc":"2.0","error":{"code":-32600,"message":")" + c.message + "\"}}")
            << c.what;
        EXPECT_EQ(reply.headers["content-type"], "application/json") << c.what;
        // The 401 rows must also name the scheme and the 405 row the allowed method.
        if (!c.extra_header.empty()) {
            EXPECT_EQ(reply.headers[c.extra_header], c.extra_value) << c.what;
        }
    }
}

TEST_F(Server, HostForms) {
    // A port may be left out, but if given it must be the server's own, written plainly: a leading
    // zero or an empty port is refused. An IPv6 host needs its brackets, and neither a
    // neighbouring loopback address nor a trailing dot counts as the same name.
    struct Case {
        std::string host;
        bool passes;
    } cases[] = {
        {"127.0.0.1", true},         {"LOCALHOST", true},          {"[::1]", true},
        {"localhost:" + std::to_string(port), true},               {"[::1]:" + std::to_string(port), true},
        {"localhost:0" + std::to_string(port), false},             {"127.0.0.1:", false},
        {"::1", false},              {"127.0.0.2", false},         {"localhost.", false},
        {"localhost:1", false},
    };
    for (const auto& c : cases) {
        Headers h = good();
        // Entry 0 of the good headers is Host.
        h[0].second = c.host;
        auto reply = post(PING, h);
        EXPECT_EQ(reply.status, c.passes ? 200 : 403) << c.host;
    }
}

TEST_F(Server, ContentTypeParametersAndQueriesAreFine) {
    Headers h = good();
    // Entry 2 is Content-Type. Its media type is matched without regard to case or surrounding
    // blanks, and parameters after the semicolon do not matter.
    h[2].second = " Application/JSON ; charset=utf-8";
    EXPECT_EQ(post(PING, h).status, 200);
    // The query is left out when the path is compared.
    auto reply = mcp_test::send_once(port, raw_request("POST", "/mcp?session=1", good(), PING));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, R"({"jsonrpc":"2.0","id":1,"result":{}})");
    EXPECT_EQ(reply.status_line, "HTTP/1.1 200 OK");
}

TEST_F(Server, BodyLimitIsOneMebibyteExactly) {
    std::string exact = PING;
    // Trailing spaces are JSON whitespace, so the body reaches 1048576 bytes and still parses as
    // the same ping.
    exact.append(1048576 - exact.size(), ' ');
    auto routed = post(exact);
    EXPECT_EQ(routed.status, 200);
    EXPECT_EQ(routed.body, R"({"jsonrpc":"2.0","id":1,"result":{}})");

    // One byte more has to tip it over, which pins the limit as inclusive.
    auto over = post(exact + " ");
    EXPECT_EQ(over.status, 413);
    EXPECT_EQ(over.status_line, "HTTP/1.1 413 Payload Too Large");
    EXPECT_EQ(over.json()["error"]["message"], "Body too large");

    // A chunked body without a declared length is measured as it arrives.
    Client chunked(port);
    std::string head = "POST /mcp HTTP/1.1\r\nHost: " + host() + "\r\nAuthorization: Bearer " + token +
                       "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
    // One chunk is below the limit; two make 1200000 bytes and pass it, so the server has to add
    // the chunks up.
    std::string chunk(600000, ' ');
    char size[32];
    // Chunk sizes are written in hexadecimal: 600000 becomes 927c0. The same size line serves both
    // chunks, and the zero chunk ends the body.
    std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
    chunked.send(head + size + chunk + "\r\n" + size + chunk + "\r\n0\r\n\r\n");
    EXPECT_EQ(chunked.read().status, 413);
}

TEST_F(Server, AnOversizedBodyWithAWrongTokenIsRefusedFromTheHeadAlone) {
    Client client(port);
    // The body is announced but never sent: the answer must not wait for it.
    client.send("POST /mcp HTTP/1.1\r\nHost: " + host() +
                "\r\nAuthorization: Bearer wrong\r\nContent-Type: application/json\r\nContent-Length: 10485760\r\n\r\n");
    auto reply = client.read();
    // The announced length is ten times the limit, yet the answer is 401 and not 413: the token is
    // checked before the size.
    EXPECT_EQ(reply.status, 401);
    EXPECT_EQ(reply.headers["connection"], "close");
    client.send(std::string(65536, ' '));  // the rest arrives anyway and is drained
    EXPECT_TRUE(client.sees_close());
}

// Ids are echoed byte for byte, whether the layer answers itself or a tool call answers later.
TEST_F(Server, IdsComeBackExactlyAsSent) {
    // Reading these as numbers and writing them again would change them: 1e2 could become 100.0,
    // and the long integer would lose digits. The escaped string would likewise come back as a
    // plain "aA".
    const std::string ids[] = {"1e2", "123456789012345678901234567890", "-0", "1.50", "0.1e-7", R"("a\u0041")",
                               R"("ç")"};
    for (const auto& id : ids) {
        auto ping = post(R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":"ping"})");
        EXPECT_EQ(ping.body, R"({"jsonrpc":"2.0","id":)" + id + R"(,"result":{}})") << id;
        // Here the id comes last with blanks around it, which must not end up in the echoed text.
        auto unknown = post(R"({"jsonrpc":"2.0","method":"nope", "id" : )" + id + " }");
        EXPECT_EQ(unknown.body, R"({"jsonrpc":"2.0","id":)" + id + R"(,"error":{"code":-32601,"message":"Method not found"}})")
            << id;
        auto call = post(R"({"jsonrpc":"2.0","id":)" + id +
                         R"(,"method":"tools/call","params":{"name":"echo","arguments":{"text":"x"}}})");
        // The fixed start is 22 characters long, so for 1e2 the first 22 + 3 + 1 = 26 are
        // compared: the prefix, the id and the comma after it. The tool's result is not of
        // interest here.
        EXPECT_EQ(call.body.substr(0, 22 + id.size() + 1), R"({"jsonrpc":"2.0","id":)" + id + ",") << id;
    }
    // The reader keeps the last of two ids, so the answer names that one; an escaped name is still "id".
    auto twice = post(R"({"id":1,"jsonrpc":"2.0","method":"ping","\u0069d":2E+0})");
    EXPECT_EQ(twice.body, R"({"jsonrpc":"2.0","id":2E+0,"result":{}})");
}

// The JSON reader stops at a NUL; what follows it must not make a broken body pass.
TEST_F(Server, ABodyWithANulIsAParseError) {
    // The lengths are given because a string built from a bare literal would end at its first NUL,
    // and the tail under test would be lost.
    for (const std::string& tail : {std::string("\0garbage", 8), std::string("\0", 1), std::string(" \0 ", 3)}) {
        auto reply = post(PING + tail);
        EXPECT_EQ(reply.status, 400);
        // Unlike a refusal from the head, a parse error does carry an id, and it is null.
        EXPECT_EQ(reply.body, R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})");
    }
}

TEST_F(Server, NotificationsGetAnEmptyAccepted) {
    // With no id there is nothing to answer, so the reply has neither a body nor a content type.
    auto reply = post(R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
    EXPECT_EQ(reply.status, 202);
    EXPECT_EQ(reply.status_line, "HTTP/1.1 202 Accepted");
    EXPECT_EQ(reply.body, "");
    EXPECT_FALSE(reply.has("content-type"));
}

TEST_F(Server, KeepAliveAndConnectionClose) {
    Client client(port);
    // The first reply must leave the socket open, or the second request on it would fail.
    client.send(raw_request("POST", "/mcp", good(), PING));
    EXPECT_EQ(client.read().status, 200);
    client.send(raw_request("POST", "/mcp", good({{"Connection", "close"}}), PING));
    auto second = client.read();
    EXPECT_EQ(second.status, 200);
    EXPECT_EQ(second.headers["connection"], "close");
    EXPECT_TRUE(client.sees_close());
}

TEST_F(Server, ToolCallsTravelToTheHostAndBack) {
    auto reply = post(R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"echo","arguments":{"text":"merhaba"}}})");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, R"({"jsonrpc":"2.0","id":7,"result":{"content":[{"type":"text","text":"{\"text\":\"merhaba\"}"}]}})");

    auto invalid = post(R"({"jsonrpc":"2.0","id":8,"method":"tools/call","params":{"name":"echo","arguments":{}}})");
    // A missing required argument comes back as a tool result marked isError, not as a JSON-RPC
    // error.
    EXPECT_EQ(invalid.json()["result"]["isError"], true);
    EXPECT_EQ(recorder.named("mcp:call").size(), 1u);  // the invalid call never left the server
}

TEST_F(Server, ClientsAreRecordedNewestFirst) {
    for (int i = 0; i < 10; ++i)
        post(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"clientInfo":{"name":"c)" + std::to_string(i) +
             R"(","version":"1"}}})");
    // Ten names went in and the list holds eight, so c0 and c1 have dropped out. A known name
    // moves to the front with its new version and is not added twice, giving c5, c9, c8, c7, c6,
    // c4, c3, c2.
    post(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"clientInfo":{"name":"c5","version":"2"}}})");
    auto status = mcp_test::run(rt, mcp::mcp_status(*state));
    auto& clients = status["clients"];
    ASSERT_EQ(clients.size(), 8u);
    EXPECT_EQ(clients[0]["name"], "c5");
    EXPECT_EQ(clients[0]["version"], "2");
    EXPECT_EQ(clients[1]["name"], "c9");
    EXPECT_EQ(clients[7]["name"], "c2");
    EXPECT_GT(clients[0]["lastSeen"].get<std::uint64_t>(), 1600000000000u);
    std::vector<std::string> keys;
    for (auto& [k, v] : clients[0].items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "version", "lastSeen"}));
}

// However the client leaves, and whatever it sent after its call (part of a next request), the
// call is cancelled and its slot is free again.
TEST_F(Server, ClosingTheConnectionCancelsTheRunningCall) {
    // The slot is locked just long enough to reach the shared counters; the lock ends with the
    // lambda, so the test does not hold it.
    auto shared = [&] {
        auto slot = mcp_test::run(rt, state->lock_slot());
        return slot.server()->shared();
    }();
    const std::string next_head = "POST /mcp HTTP/1.1\r\nHost: " + host() + "\r\n";
    // Bytes sent after the call are what a read returns first, with the close visible behind them,
    // so the server must notice the end of the connection whether or not data lies in front of it.
    // A reset reaches the server as an error and not as an orderly end.
    const struct {
        const char* what;
        std::string after;
        bool reset;
    } cases[] = {
        {"nothing, then a close", "", false},
        {"one byte, then a close", "P", false},
        {"half a next head, then a close", next_head, false},
        {"a whole next request, then a close", raw_request("POST", "/mcp", good(), PING), false},
        {"nothing, then a reset", "", true},
        {"one byte, then a reset", "P", true},
    };
    for (const auto& c : cases) {
        // Events pile up across the cases, so each case looks for growth over these counts.
        auto calls_before = recorder.named("mcp:call").size();
        auto cancels_before = recorder.named("mcp:cancel").size();
        {
            // Leaving this scope destroys the client, which closes the connection in the cases
            // without a reset.
            Client client(port);
            client.send(raw_request("POST", "/mcp", good(),
                                    R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"slow"}})"));
            while (recorder.named("mcp:call").size() == calls_before) std::this_thread::sleep_for(1ms);
            EXPECT_EQ(shared->in_flight.load(), 1u) << c.what;
            if (!c.after.empty()) client.send(c.after);
            std::this_thread::sleep_for(20ms);  // the bytes are in before the close
            if (c.reset) client.reset();
        }
        // One budget of 3 seconds covers both waits below, for the cancel event and for the free
        // slot.
        auto deadline = std::chrono::steady_clock::now() + 3s;
        while (recorder.named("mcp:cancel").size() == cancels_before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        auto calls = recorder.named("mcp:call"), cancels = recorder.named("mcp:cancel");
        ASSERT_EQ(cancels.size(), cancels_before + 1) << c.what << ": the call was not cancelled";
        EXPECT_EQ(cancels.back().payload, calls.back().payload["id"]) << c.what;
        // The slot may be given back a moment after the cancel event goes out, so it gets a wait
        // of its own.
        while (shared->in_flight.load() != 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        EXPECT_EQ(shared->in_flight.load(), 0u) << c.what;
        EXPECT_EQ(state->host()->pending().size(), 0u) << c.what;
    }
}

// A request pipelined behind a call is still answered once the call is.
TEST_F(Server, ARequestSentWhileACallRunsIsAnsweredAfterIt) {
    Client client(port);
    client.send(raw_request("POST", "/mcp", good(), R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"slow"}})"));
    while (recorder.named("mcp:call").empty()) std::this_thread::sleep_for(1ms);
    client.send(raw_request("POST", "/mcp", good(), PING));
    // This gives the second request time to arrive while the first call is still unanswered; the
    // replies must nevertheless come in the order of the requests.
    std::this_thread::sleep_for(50ms);
    mcp::respond(*state->host(), recorder.named("mcp:call")[0].payload["id"].get<std::uint64_t>(),
                 Json::parse(R"({"content":[]})"));
    EXPECT_EQ(client.read().body, R"({"jsonrpc":"2.0","id":4,"result":{"content":[]}})");
    EXPECT_EQ(client.read().body, R"({"jsonrpc":"2.0","id":1,"result":{}})");
}

TEST_F(Server, AStopLetsTheRunningRequestFinish) {
    Client busy(port);
    busy.send(raw_request("POST", "/mcp", good(), R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"slow"}})"));
    while (recorder.named("mcp:call").empty()) std::this_thread::sleep_for(1ms);
    // This connection has no request running, so the stop should close it, while the busy one
    // stays open.
    Client idle(port);
    // The stop returns although the slow call is still unanswered, so it cannot be waiting for
    // that call.
    EXPECT_TRUE(mcp_test::run(rt, mcp::mcp_stop(*state)).ok());
    EXPECT_TRUE(idle.sees_close());
    EXPECT_FALSE(Client(port).connected());
    auto id = recorder.named("mcp:call")[0].payload["id"].get<std::uint64_t>();
    // The host belongs to the state and not to the stopped server, so the page's answer still
    // finds the waiting call.
    mcp::respond(*state->host(), id, Json::parse(R"({"content":[]})"));
    auto reply = busy.read();
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, R"({"jsonrpc":"2.0","id":3,"result":{"content":[]}})");
    // Clients look up the port in this file, so a stop has to take it out.
    EXPECT_TRUE(mcp::files::parse_state(dir.read()).port == std::nullopt);
}

// A refused sender may not keep its connection: every refusal ends it, also one without a body.
TEST_F(Server, EveryRefusalClosesTheConnection) {
    (void)mcp_test::run(rt, mcp::mcp_stop(*state));
    state->limits.header_timeout = 60s;  // longer than the client waits: only the refusal may close
    start(mcp_test::free_port());
    const struct {
        const char* what;
        std::string method, target;
        Headers headers;
        int status;
    } cases[] = {
        {"host", "GET", "/mcp", {{"Host", "example.com"}}, 403},
        {"origin", "GET", "/mcp", {{"Host", host()}, {"Origin", "null"}}, 403},
        {"token", "GET", "/mcp", {{"Host", host()}}, 401},
        {"path", "GET", "/x", {{"Host", host()}, {"Authorization", "Bearer " + token}}, 404},
        {"method", "GET", "/mcp", {{"Host", host()}, {"Authorization", "Bearer " + token}}, 405},
        {"content type", "POST", "/mcp", {{"Host", host()}, {"Authorization", "Bearer " + token}}, 415},
    };
    for (const auto& c : cases) {
        Client client(port);
        client.send(raw_request(c.method, c.target, c.headers, "", false));
        // These requests have no body, so there is nothing left to drain: the close has to come
        // from the refusal itself.
        auto reply = client.read();
        EXPECT_EQ(reply.status, c.status) << c.what;
        EXPECT_EQ(reply.headers["connection"], "close") << c.what;
        EXPECT_TRUE(client.sees_close()) << c.what;
    }
}

// Connections past the cap are closed at once instead of taking descriptors; the ones being
// served are unaffected, and a freed place is taken again.
TEST_F(Server, ConnectionsPastTheCapAreClosedAtOnce) {
    (void)mcp_test::run(rt, mcp::mcp_stop(*state));
    state->limits.header_timeout = 60s;
    // A cap of four lets the test fill the server with a handful of idle clients.
    state->limits.connections = 4;
    start(mcp_test::free_port());
    auto shared = [&] {
        auto slot = mcp_test::run(rt, state->lock_slot());
        return slot.server()->shared();
    }();
    std::vector<std::unique_ptr<Client>> idle;
    for (int i = 0; i < 4; ++i) idle.push_back(std::make_unique<Client>(port));
    // A connect can succeed in the client before the server has accepted it, so the count is
    // polled. Going on too early could let an extra client take one of the four places.
    ASSERT_TRUE(testing_eventually([&] { return shared->connections.load() == 4; }));
    // Three attempts in a row also show that a refused connection does not keep a place.
    for (int i = 0; i < 3; ++i) {
        Client extra(port);
        EXPECT_TRUE(extra.sees_close()) << "connection " << 5 + i << " was kept";
    }
    // Destroying one client frees its place. The ping below needs exactly that place, as three
    // idle clients still hold theirs.
    idle.pop_back();
    ASSERT_TRUE(testing_eventually([&] { return shared->connections.load() == 3; }));
    EXPECT_EQ(post(PING).status, 200);
}

// The harness, like the program, starts by raising its soft descriptor limit to the hard one.
TEST(ServerProcess, TheSoftDescriptorLimitIsRaisedToTheHardOneAtStart) {
    rlimit current{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &current), 0);
    // The child starts with a soft limit of 64, so the raise is visible only if the hard limit is
    // higher.
    ASSERT_GT(current.rlim_max, 64u);
    mcp_test::TempDir dir;
    mcp_test::Harness harness(dir.path, mcp_test::free_port(), rlimit{64, current.rlim_max});
    ASSERT_TRUE(harness.port());
    // The limits are read from outside through the Linux proc file system, so they are the ones in
    // force in the child process.
    std::ifstream limits("/proc/" + std::to_string(harness.pid()) + "/limits");
    std::string line;
    // The loop has no body: it stops at the wanted line and leaves it in the variable.
    while (std::getline(limits, line) && line.rfind("Max open files", 0) != 0) {
    }
    // The label itself contains spaces, so it is cut off before the soft and hard columns are
    // read.
    std::istringstream fields(line.substr(std::string("Max open files").size()));
    unsigned long soft = 0, hard = 0;
    fields >> soft >> hard;
    EXPECT_EQ(hard, current.rlim_max);
    EXPECT_EQ(soft, current.rlim_max);
}

TEST_F(Server, AStalledHeadIsCutOff) {
    auto stopped = mcp_test::run(rt, mcp::mcp_stop(*state));
    // The limit is short so the test ends quickly; the 5 second bound below leaves room for a slow
    // machine.
    state->limits.header_timeout = 200ms;
    start(mcp_test::free_port());
    Client client(port);
    // The head breaks off inside the Host line, so the server is left waiting for the rest.
    client.send("POST /mcp HTTP/1.1\r\nHost: ");
    auto began = std::chrono::steady_clock::now();
    EXPECT_TRUE(client.sees_close());
    EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);
}

TEST_F(Server, LifecycleAndPortFallback) {
    (void)mcp_test::run(rt, mcp::mcp_stop(*state));
    EXPECT_TRUE(mcp::files::parse_state(dir.read()).port == std::nullopt);
    EXPECT_FALSE(state->run_state().port);

    state->limits.ready_wait = 200ms;
    auto first = mcp_test::free_port();
    // With the requested port held, the server has to move on to one of the nine after it.
    mcp_test::Occupied taken(first);
    ASSERT_TRUE(taken.ok);
    auto status = start(first);
    ASSERT_TRUE(status.is_object());
    EXPECT_GT(port, first);
    EXPECT_LT(port, first + 10);
    // The file and the run state must give the port that was bound, not the one asked for.
    EXPECT_EQ(mcp::files::parse_state(dir.read()).port, port);
    EXPECT_EQ(state->run_state().port, port);
    auto token_before = token;

    // The same requested port keeps the server and swaps the tool list.
    auto again = start(first, R"([{"name":"only"},{"name":"echo"}])");
    EXPECT_EQ(again["port"], port);
    auto list = post(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})");
    EXPECT_EQ(list.body, R"({"jsonrpc":"2.0","id":1,"result":{"tools":[{"name":"only"},{"name":"echo"}]}})");

    // The bound port as a request is another port: a new server that tries it first.
    auto bound = port;
    // The old server is listening on this very port, so it has to let go before the new one can
    // bind it; otherwise the fallback would pick a higher port.
    auto replaced = start(bound);
    EXPECT_EQ(port, bound);
    // The token outlives the server, so clients set up earlier keep working.
    EXPECT_EQ(token, token_before);

    // A page load lowers readiness; mcp_start raises it again.
    state->page_loading();
    // slow is never sent to the page here: the call waits 200 ms for readiness and then ends with
    // the not-ready text.
    auto not_ready = post(R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"slow"}})");
    auto text = not_ready.json()["result"]["content"][0]["text"].get<std::string>();
    EXPECT_EQ(Json::parse(text)["error"]["message"], mcp::server::NOT_READY);
    start(bound);
    auto echo = post(R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"echo","arguments":{"text":"x"}}})");
    EXPECT_EQ(echo.status, 200);
    EXPECT_FALSE(echo.json()["result"].contains("isError"));
}

TEST_F(Server, AllPortsTakenAndPortRange) {
    (void)mcp_test::run(rt, mcp::mcp_stop(*state));
    // Readiness is lowered first so that the check below can show that a refused start does not
    // raise it.
    state->page_loading();
    // 1023 lies just under the lowest port allowed.
    auto refused = mcp_test::run(rt, mcp::mcp_start(*state, 1023, Json::array()));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Port 1024 ile 65535 arasında olmalı.");
    EXPECT_FALSE(mcp_test::run(rt, mcp::server::host_ready(state->host()->ready(), 0ms)));

    std::vector<std::unique_ptr<mcp_test::Occupied>> held;
    // The counter is 16 bits wide, so after 65535 it wraps to 0 and ends the loop: six ports,
    // 65530 to 65535, are held.
    for (std::uint16_t p = 65530; p != 0; ++p) held.push_back(std::make_unique<mcp_test::Occupied>(p));
    // The search must end at 65535 and report failure instead of wrapping round to low ports.
    auto failed = mcp_test::run(rt, mcp::mcp_start(*state, 65530, Json::array()));
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "65530 ve sonraki 9 port dolu. Bu portları kullanan bir uygulamayı kapatıp MCP’yi yeniden aç.");
    // A failed start is kept apart from a plain stop: both leave the port empty, but here failed
    // is set as well.
    EXPECT_TRUE(state->run_state().failed);
    EXPECT_FALSE(state->run_state().port);
    auto status = mcp_test::run(rt, mcp::mcp_status(*state));
    EXPECT_EQ(status["running"], false);
}

}  // namespace

namespace {

TEST_F(Server, ModernToolErrorsAreCompletedToo) {
    // The page is not ready, so the error comes from the runner; it must still be given the fields
    // that the newer protocol adds to a result.
    state->page_loading();
    auto meta = std::string(R"("_meta":{"io.modelcontextprotocol/protocolVersion":"2026-07-28",)"
                            R"("io.modelcontextprotocol/clientCapabilities":{}})");
    // The headers repeat the version, method and tool name from the body.
    auto reply = post(R"({"jsonrpc":"2.0","id":9,"method":"tools/call","params":{"name":"slow",)" + meta + "}}",
                      good({{"MCP-Protocol-Version", "2026-07-28"}, {"Mcp-Method", "tools/call"}, {"Mcp-Name", "slow"}}));
    auto result = reply.json()["result"];
    EXPECT_EQ(result["isError"], true);
    EXPECT_EQ(result["resultType"], "complete");
    EXPECT_TRUE(result["_meta"].contains("io.modelcontextprotocol/serverInfo"));
}

TEST_F(Server, RefusedHostsAndOriginsAreLogged) {
    std::mutex lock;
    std::vector<std::string> warnings;
    // The sink can be called from the server's threads, hence the lock. It captures locals by
    // reference, so it has to be removed before they go out of scope.
    framework::log::set_sink([&](framework::log::Level level, std::string_view, std::string_view message) {
        std::lock_guard guard(lock);
        if (level == framework::log::Level::warn) warnings.emplace_back(message);
    });
    Headers bad_host = good();
    bad_host[0].second = "evil.example";
    post(PING, bad_host);
    post(PING, good({{"Origin", "null"}}));
    // This list leaves Host out altogether, which is logged as None; a header that was sent
    // appears as Some with its value in quotes.
    post(PING, {{"Authorization", "Bearer " + token}});
    framework::log::set_sink(nullptr);
    EXPECT_EQ(warnings, (std::vector<std::string>{"MCP: refused Host Some(\"evil.example\")",
                                                  "MCP: refused a request with Origin Some(\"null\")",
                                                  "MCP: refused Host None"}));
}

TEST_F(Server, ForgetPortClearsTheFileUnlessTheSlotIsHeld) {
    {
        // While the slot is held, forget_port must give up and not wait: the holder is this same
        // thread, so waiting would hang the test. The port stays in the file.
        auto held = mcp_test::run(rt, state->lock_slot());
        state->forget_port();
        EXPECT_EQ(mcp::files::parse_state(dir.read()).port, port);
    }
    // The slot is free again after the block, so this time the port is removed.
    state->forget_port();
    EXPECT_EQ(mcp::files::parse_state(dir.read()).port, std::nullopt);
    EXPECT_EQ(post(PING).status, 200);  // the server itself keeps running
}

void start_early(framework::Runtime& rt, mcp::McpState& state) {
    // The state is passed as a parameter and not captured, so the coroutine does not depend on the
    // lambda object that created it.
    auto task = [](mcp::McpState& s) -> framework::awaitable<bool> {
        co_await mcp::start_early(s);
        co_return true;
    };
    (void)mcp_test::run(rt, task(state));
}

// The next start of the program with MCP on: the server is up with the list the page gave last
// time before any page has loaded, calls wait for the page, and the page's start takes it over.
TEST_F(Server, TheNextStartServesTheRememberedToolsBeforeThePage) {
    // Kept as text, so the list served after the restart can be compared byte for byte.
    auto listed = post(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})").body;
    (void)mcp_test::run(rt, mcp::mcp_stop(*state));
    // The first state is gone before the next one opens the same directory, as between two runs of
    // the program.
    state.reset();
    auto requested = mcp_test::free_port();
    // The first field turns MCP on and the third is the port to ask for.
    ASSERT_TRUE(mcp::files::write_settings(dir.path, mcp::Settings{true, false, requested, true}));
    auto next = std::make_unique<mcp::McpState>(dir.path, rt.executor(), mcp::Shell{});
    next->limits.ready_wait = 200ms;
    start_early(rt, *next);
    ASSERT_TRUE(next->run_state().port);
    // The token is not read again: the posts below pass because the next state takes over the one
    // the first left in the directory.
    port = *next->run_state().port;
    EXPECT_EQ(mcp::files::parse_state(dir.read()).port, port);
    EXPECT_EQ(post(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})").body, listed);
    // The listing needs no page, but a call does, so this one runs out of its 200 ms readiness
    // wait.
    auto early_call = post(R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"slow"}})");
    auto text = early_call.json()["result"]["content"][0]["text"].get<std::string>();
    EXPECT_EQ(Json::parse(text)["error"]["message"], mcp::server::NOT_READY);

    // The page asks for the same port as the early start did, so the running server is kept, its
    // list is swapped and the port does not change.
    auto status = mcp_test::run(rt, mcp::mcp_start(*next, requested, Json::parse(R"([{"name":"only"}])")));
    ASSERT_TRUE(status.ok());
    EXPECT_EQ((*status)["port"], port);
    EXPECT_EQ(post(R"({"jsonrpc":"2.0","id":3,"method":"tools/list"})").body,
              R"({"jsonrpc":"2.0","id":3,"result":{"tools":[{"name":"only"}]}})");
    // The page's list also replaces the remembered one, ready for the start after this.
    EXPECT_EQ(mcp::remembered_tools(dir.path), Json::parse(R"([{"name":"only"}])"));
    (void)mcp_test::run(rt, mcp::mcp_stop(*next));
}

TEST_F(Server, TheNextStartWaitsForThePageWithoutAListOfThisProgramOrWithMcpOff) {
    (void)mcp_test::run(rt, mcp::mcp_stop(*state));
    state.reset();
    // The fixture's start must have left a usable list; otherwise the first row would pass even if
    // the setting were ignored.
    ASSERT_TRUE(mcp::remembered_tools(dir.path));
    struct Case {
        const char* name;
        bool enabled;
        const char* tools_file;  // nullptr: the file the page's start left
    };
    // The order matters: the first row needs the list left by the fixture, and the later rows
    // overwrite or remove that file.
    const Case cases[] = {
        {"MCP off", false, nullptr},
        {"a list of another build", true, R"({"program":"1:2:3:4.5","tools":[]})"},
        {"a broken file", true, R"({"program":)"},
        {"no list", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A null pointer leaves the file as it is, an empty string removes it, and other text
        // replaces its content.
        if (c.tools_file) {
            if (*c.tools_file) dir.write(c.tools_file, "mcp-tools.json");
            else std::filesystem::remove(dir.path / "mcp-tools.json");
        }
        ASSERT_TRUE(mcp::files::write_settings(dir.path, mcp::Settings{c.enabled, false, mcp_test::free_port(), true}));
        mcp::McpState next(dir.path, rt.executor(), mcp::Shell{});
        start_early(rt, next);
        // No server may be up, and the state file must not name a port that clients would then
        // try.
        EXPECT_FALSE(next.run_state().port);
        EXPECT_EQ(mcp::files::parse_state(dir.read()).port, std::nullopt);
    }
}

}  // namespace

namespace {

// The calls of many connections at once, spread over the server's threads: each is answered on
// its own connection, a client that leaves cancels only its own call, and a stop lets the rest
// finish.
TEST_F(Server, ConcurrentCallsAreAnsweredCancelledAndFinishedAfterAStop) {
    // Clients 0 to 2 are answered before the stop, client 3 leaves, and 4 to 7 are still running
    // when the stop comes.
    constexpr int kClients = 8;
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<Client>(port));
        clients.back()->send(raw_request("POST", "/mcp", good(),
                                         R"({"jsonrpc":"2.0","id":)" + std::to_string(100 + i) +
                                             R"(,"method":"tools/call","params":{"name":"slow","arguments":{"n":)" +
                                             std::to_string(i) + "}}}"));
    }
    ASSERT_TRUE(testing_eventually([&] { return recorder.named("mcp:call").size() == kClients; }));
    // The calls reach the page in no fixed order, so the argument n ties a call id to its client.
    // Client 5, for instance, uses request id 105 and n 5.
    std::map<int, std::uint64_t> call_of;  // client → call id
    for (const auto& call : recorder.named("mcp:call"))
        call_of[call.payload["arguments"]["n"].get<int>()] = call.payload["id"].get<std::uint64_t>();
    auto answer = [&](int i) {
        mcp::respond(*state->host(), call_of[i], Json::parse(R"({"content":[{"type":"text","text":")" +
                                                             std::to_string(i) + R"("}]})"));
    };
    auto expected = [](int i) {
        return R"({"jsonrpc":"2.0","id":)" + std::to_string(100 + i) + R"(,"result":{"content":[{"type":"text","text":")" +
               std::to_string(i) + R"("}]}})";
    };

    // The answers are given before the replies are read, so a mix-up between connections would
    // show as a wrong id or text.
    for (int i = 0; i < 3; ++i) answer(i);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(clients[i]->read().body, expected(i)) << "client " << i;

    clients[3]->reset();
    // Waiting for a count of exactly one means that the other clients' calls must still be
    // running.
    ASSERT_TRUE(testing_eventually([&] { return recorder.named("mcp:cancel").size() == 1; }));
    EXPECT_EQ(recorder.named("mcp:cancel")[0].payload, call_of[3]);

    // As above, the stop does not wait for the four calls still open; it closes the three
    // connections that have nothing running.
    EXPECT_TRUE(mcp_test::run(rt, mcp::mcp_stop(*state)).ok());
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(clients[i]->sees_close()) << "idle client " << i;
    for (int i = 4; i < kClients; ++i) answer(i);
    for (int i = 4; i < kClients; ++i) {
        auto reply = clients[i]->read();
        EXPECT_EQ(reply.body, expected(i)) << "client " << i;
        // After a stop a finished connection must not be used again, so the last reply says so.
        EXPECT_EQ(reply.headers["connection"], "close") << "client " << i;
    }
    // The count is still one: neither the stop nor the late answers cancelled another call.
    EXPECT_EQ(recorder.named("mcp:cancel").size(), 1u);
}

// Dropping the state while a call waits on the web view must neither crash nor leave the call
// running there: the server's threads go with the state and cancel what they held.
TEST_F(Server, DroppingTheStateWithACallInFlightCancelsIt) {
    Client client(port);
    client.send(raw_request("POST", "/mcp", good(), R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"slow"}})"));
    // Without this wait the state could be dropped before the call reached the page, and there
    // would be nothing to cancel.
    ASSERT_TRUE(testing_eventually([&] { return recorder.named("mcp:call").size() == 1; }));
    auto id = recorder.named("mcp:call")[0].payload["id"];
    // The cancel is looked up right afterwards without polling, so it has to be sent before the
    // reset returns.
    state.reset();
    auto cancels = recorder.named("mcp:cancel");
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_EQ(cancels[0].payload, id);
    EXPECT_TRUE(client.sees_close());
}

// The head timeout runs from the moment a connection waits for a head, however long it has been
// open and however long its last call took; only a head that does not come in time ends it.
TEST_F(Server, OnlyAStalledHeadEndsALongLivedConnection) {
    (void)mcp_test::run(rt, mcp::mcp_stop(*state));
    state->limits.header_timeout = 300ms;
    start(mcp_test::free_port());
    Client client(port);
    // Eight rounds of 100 ms keep the connection open for about 800 ms, far past the 300 ms limit,
    // while a single gap stays below it. A limit counted from the connect would fail here.
    for (int i = 0; i < 8; ++i) {
        client.send(raw_request("POST", "/mcp", good(), PING));
        ASSERT_EQ(client.read().status, 200) << "ping " << i << " after " << i * 100 << " ms";
        std::this_thread::sleep_for(100ms);
    }
    client.send(raw_request("POST", "/mcp", good(), R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"slow"}})"));
    ASSERT_TRUE(testing_eventually([&] { return recorder.named("mcp:call").size() == 1; }));
    // The call takes more than twice the head timeout, which must not run while the server is busy
    // answering.
    std::this_thread::sleep_for(700ms);
    mcp::respond(*state->host(), recorder.named("mcp:call")[0].payload["id"].get<std::uint64_t>(),
                 Json::parse(R"({"content":[]})"));
    EXPECT_EQ(client.read().body, R"({"jsonrpc":"2.0","id":2,"result":{"content":[]}})");
    // Now a head is begun and not finished, the one case that should end this connection.
    client.send("POST /mcp HTTP/1.1\r\nHost: ");
    auto began = std::chrono::steady_clock::now();
    EXPECT_TRUE(client.sees_close());
    EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);
}

TEST_F(Server, ContinueIsSentBeforeTheBodyAndBrokenHeadsAreRefused) {
    Client client(port);
    // The head goes out alone: a client that sends Expect waits for the interim 100 before it
    // sends the body.
    client.send("POST /mcp HTTP/1.1\r\nHost: " + host() + "\r\nAuthorization: Bearer " + token +
                "\r\nContent-Type: application/json\r\nExpect: 100-continue\r\nContent-Length: " +
                std::to_string(PING.size()) + "\r\n\r\n");
    EXPECT_EQ(client.read().status, 100);
    client.send(PING);
    // The final reply follows on the same connection once the body is in.
    EXPECT_EQ(client.read().body, R"({"jsonrpc":"2.0","id":1,"result":{}})");

    Client broken(port);
    // The Host line lacks its colon, so the head cannot be parsed. The answer is 400 and a close,
    // since the start of a next request could not be found reliably.
    broken.send("POST /mcp HTTP/1.1\r\nHost " + host() + "\r\n\r\n");
    EXPECT_EQ(broken.read().status, 400);
    EXPECT_TRUE(broken.sees_close());
}

}  // namespace
