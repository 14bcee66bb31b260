/*
 * Drives the bridge's forward against a fake HTTP server and checks both what the client gets back
 * and what reached the server. A call takes one JSON-RPC message and returns a reply or nothing. A
 * temporary mcp.json names the server's port; rewriting it stands in for the main program
 * starting, changing its port or switching MCP off, and a launcher put into the bridge counts
 * starts instead of running a program. The server has to exist before the file can name its port,
 * and messages that must overlap are forwarded from std::async. The last tests cover the JSON
 * parser on its own.
 */
#include "bridge.hpp"

#include <gtest/gtest.h>

#include "bridge/fake_server.hpp"
#include "bridge/support.hpp"

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

namespace {

using bridge::Json;
using bridge_test::Answer;
using bridge_test::FakeServer;
using bridge_test::Request;
using bridge_test::TempDir;
using namespace std::chrono_literals;

// A bridge reading its mcp.json from a temporary directory, with windows short enough for a test.
struct Fixture {
    TempDir dir;
    std::shared_ptr<bridge::Bridge> bridge = std::make_shared<bridge::Bridge>();
    // Atomic because the launcher can run on a std::async thread while the test's own thread reads
    // the count, as CancellationEndsTheWait does in a loop.
    std::atomic<int> launches{0};

    Fixture() {
        bridge->state_dir = dir.path;
        // The order of these values matters. A request waits up to 600 ms for a started program,
        // and the next start is held back until 1500 ms after the last one. Between the two lies a
        // stretch in which a request neither waits nor launches, and LaunchWindows depends on it.
        bridge->timing.wait = 600ms;
        bridge->timing.launch_window = 1500ms;
        bridge->timing.poll = 20ms;
        // Captures this, so the fixture must stay where it was built. It reports success without
        // writing a port, so a test that keeps it sees a start after which no server turns up.
        bridge->launcher = [this] {
            ++launches;
            std::this_thread::sleep_for(100ms);  // long enough for a second request to queue behind it
            return true;
        };
    }
    // Both arguments go into the file as JSON text, not as quoted strings: "41234" becomes the
    // number 41234 and "null" leaves the bridge without a port.
    void state(const std::string& port, const std::string& enabled = "true") {
        bridge_test::write_file(dir.path / "mcp.json", bridge_test::state_json(port, enabled));
    }
};

Json request(const Json& id, const std::string& method = "ping") {
    return Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
}

std::string header_lines(const Request& request) {
    // Only the lines after the fixed part of the head.
    auto at = request.head.find("Connection: close\r\n");
    // The marker is 17 characters plus CR LF, hence 19. Without extra headers only the empty line
    // that ends the head remains.
    return request.head.substr(at + 19);
}

TEST(BridgeForward, CarriesVersionHeadersAndFillsTheId) {
    Fixture f;
    FakeServer server([](const Request& request) {
        Json message = Json::parse(request.body);
        // The bridge has to remember the version in this answer: 2025-06-18 is expected on the
        // later request "s", which names none itself.
        if (message["method"] == "initialize") {
            return Answer{bridge_test::http_answer(200, R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2025-06-18"}})")};
        }
        // No id, keys out of order: the bridge fills the id in and sorts.
        return Answer{bridge_test::http_answer(200, R"({"result":{"z":1,"a":{"y":2,"b":3}},"jsonrpc":"2.0"})")};
    });
    f.state(std::to_string(server.port()));

    auto first = f.bridge->forward(request(3));  // before initialize: no version header
    ASSERT_TRUE(first);
    EXPECT_EQ(bridge::compact(*first), R"({"id":3,"jsonrpc":"2.0","result":{"a":{"b":3,"y":2},"z":1}})");

    ASSERT_TRUE(f.bridge->forward(Json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", Json::object()}}));
    ASSERT_TRUE(f.bridge->forward(request("s")));
    // This request names its own version in _meta, which goes out instead of the remembered one,
    // here along with Mcp-Method and Mcp-Name.
    Json modern = request(4, "tools/call");
    modern["params"] = {{"name", "list_invoices"}, {"_meta", {{"io.modelcontextprotocol/protocolVersion", "2026-07-28"}}}};
    ASSERT_TRUE(f.bridge->forward(modern));
    // For resources/read the name comes from params.uri, not params.name. Because ç is not ASCII
    // the value travels as base64: ten ASCII bytes and two for ç make 12, which give 16 characters
    // without padding.
    Json by_uri = request(5, "resources/read");
    by_uri["params"] = {{"uri", "korvane://ç"}, {"_meta", {{"io.modelcontextprotocol/protocolVersion", "2026-07-28"}}}};
    ASSERT_TRUE(f.bridge->forward(by_uri));

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(header_lines(requests[0]), "\r\n");
    EXPECT_EQ(header_lines(requests[1]), "\r\n");
    EXPECT_EQ(header_lines(requests[2]), "MCP-Protocol-Version: 2025-06-18\r\n\r\n");
    EXPECT_EQ(header_lines(requests[3]),
              "MCP-Protocol-Version: 2026-07-28\r\nMcp-Method: tools/call\r\nMcp-Name: list_invoices\r\n\r\n");
    EXPECT_EQ(header_lines(requests[4]),
              "MCP-Protocol-Version: 2026-07-28\r\nMcp-Method: resources/read\r\nMcp-Name: =?base64?a29ydmFuZTovL8On?=\r\n\r\n");
    // The body is the message again, compact with sorted keys.
    EXPECT_EQ(requests[0].body, R"({"id":3,"jsonrpc":"2.0","method":"ping"})");
}

TEST(BridgeForward, ShapesReplies) {
    struct Case {
        const char* name;
        std::string answer;
        Json id;
        std::string line;
    };
    // A JSON object with a result or an error passes through whatever the HTTP status, so the 401
    // keeps its own error. A null id is filled in, but a different one such as 9 stays. Other
    // answers become error -32603. The NUL row states its length because the literal would
    // otherwise end at the NUL: 13 bytes of JSON, the NUL and an x make 15. In the array row the
    // request's own id is null, and the reply repeats it.
    const Case cases[] = {
        {"id null is filled", bridge_test::http_answer(200, R"({"id":null,"result":{}})"), 3,
         R"({"id":3,"result":{}})"},
        {"another id is kept", bridge_test::http_answer(200, R"({"id":9,"result":{}})"), 3, R"({"id":9,"result":{}})"},
        {"refusal passed on with the id",
         bridge_test::http_answer(401, R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"Unauthorized"}})",
                                  "WWW-Authenticate: Bearer\r\n"),
         "a", R"({"error":{"code":-32600,"message":"Unauthorized"},"id":"a","jsonrpc":"2.0"})"},
        {"not JSON", bridge_test::http_answer(500, "oops"), 3,
         R"({"error":{"code":-32603,"message":"Korvane beklenmeyen bir yanıt verdi (HTTP 500)."},"id":3,"jsonrpc":"2.0"})"},
        {"JSON without result or error", bridge_test::http_answer(200, R"({"jsonrpc":"2.0"})"), 3,
         R"({"error":{"code":-32603,"message":"Korvane beklenmeyen bir yanıt verdi (HTTP 200)."},"id":3,"jsonrpc":"2.0"})"},
        {"JSON followed by a NUL byte", bridge_test::http_answer(200, std::string("{\"result\":{}}\0x", 15)), 3,
         R"({"error":{"code":-32603,"message":"Korvane beklenmeyen bir yanıt verdi (HTTP 200)."},"id":3,"jsonrpc":"2.0"})"},
        {"array", bridge_test::http_answer(202, "[]"), nullptr,
         R"({"error":{"code":-32603,"message":"Korvane beklenmeyen bir yanıt verdi (HTTP 202)."},"id":null,"jsonrpc":"2.0"})"},
        {"connection closed without answer", "", 3,
         R"({"error":{"code":-32603,"message":"Korvane’yle bağlantı yanıt gelmeden koptu. İşlemin yapılıp yapılmadığını Korvane’de kontrol et."},"id":3,"jsonrpc":"2.0"})"},
    };
    for (const auto& c : cases) {
        Fixture f;
        FakeServer server([&c](const Request&) { return Answer{c.answer}; });
        f.state(std::to_string(server.port()));
        auto reply = f.bridge->forward(request(c.id));
        ASSERT_TRUE(reply) << c.name;
        EXPECT_EQ(bridge::compact(*reply), c.line) << c.name;
        EXPECT_EQ(f.launches, 0) << c.name;  // a lost request is never retried or launched for
    }
}

TEST(BridgeForward, CancellationMatchesTheIdExactly) {
    struct Case {
        Json request_id;
        Json cancelled_id;
        bool answered;
    };
    const Case cases[] = {
        {5, 5, false},
        {5, "5", true},
        {"5", "5", false},
        {"5", 5, true},
        {Json{{"a", 1}, {"b", 2}}, Json::parse(R"({"b":2,"a":1})"), false},  // the same key whatever the order
    };
    for (const auto& c : cases) {
        Fixture f;
        FakeServer server([](const Request&) {
            // The 400 ms keep the request in flight until the cancellation has arrived. Where the
            // ids differ in type, the same answer must still get through.
            return Answer{bridge_test::http_answer(200, R"({"result":{}})"), 400ms};
        });
        f.state(std::to_string(server.port()));
        auto pending = std::async(std::launch::async, [&] { return f.bridge->forward(request(c.request_id)); });
        // Cancelling is tested on a request the server already has; sent earlier, the cancellation
        // might find nothing to match.
        ASSERT_TRUE(server.wait_for_requests(1));
        Json cancel{{"jsonrpc", "2.0"}, {"method", "notifications/cancelled"}, {"params", {{"requestId", c.cancelled_id}}}};
        EXPECT_FALSE(f.bridge->forward(cancel));
        auto reply = pending.get();
        EXPECT_EQ(reply.has_value(), c.answered) << c.request_id << " cancelled as " << c.cancelled_id;
        if (reply) {
            EXPECT_EQ((*reply)["id"], c.request_id);
        }
        EXPECT_EQ(server.requests().size(), 1u);  // the cancellation itself never reaches the main program
    }
}

TEST(BridgeForward, NotificationsAndClientAnswersWriteNothing) {
    Fixture f;
    FakeServer server([](const Request&) { return Answer{"HTTP/1.1 202 Accepted\r\n\r\n"}; });
    f.state(std::to_string(server.port()));
    EXPECT_FALSE(f.bridge->forward(Json{{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}}));
    EXPECT_FALSE(f.bridge->forward(Json{{"jsonrpc", "2.0"}, {"id", 7}, {"result", Json::object()}}));
    EXPECT_FALSE(f.bridge->forward(Json::object()));
    EXPECT_FALSE(f.bridge->forward(Json{{"method", "notifications/cancelled"}, {"params", {{"requestId", 99}}}}));
    // Four messages were forwarded but three arrive: the cancellation stays inside the bridge,
    // even with an id that no request is waiting under.
    ASSERT_TRUE(server.wait_for_requests(3));
    EXPECT_EQ(server.requests().size(), 3u);

    // Without a running main program nothing is started for them.
    f.state("null");
    EXPECT_FALSE(f.bridge->forward(Json{{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}}));
    EXPECT_EQ(f.launches, 0);
}

// Gives an empty string for a missing reply or one without an error, so a comparison fails with
// readable text instead of an exception.
std::string error_text(const std::optional<Json>& reply) {
    return reply && reply->contains("error") ? (*reply)["error"]["message"].get<std::string>() : "";
}

TEST(BridgeDelivery, McpOffAnswersAtOnce) {
    Fixture f;
    // There is no port either, which alone would lead to a launch. The switch has to decide first.
    f.state("null", "false");
    EXPECT_EQ(error_text(f.bridge->forward(request(1))), bridge::mcp_off_text);
    EXPECT_EQ(f.launches, 0);
}

TEST(BridgeDelivery, OneLaunchServesRequestsThatArriveTogether) {
    Fixture f;
    FakeServer server([](const Request&) { return Answer{bridge_test::http_answer(200, R"({"result":"pong"})")}; });
    // Here the file does name a port, but nobody listens there, so it is the failed connection and
    // not a missing port that leads to the launch.
    f.state(std::to_string(bridge_test::unused_port()));
    f.bridge->launcher = [&] {
        ++f.launches;
        std::this_thread::sleep_for(100ms);
        f.state(std::to_string(server.port()));  // the started program writes its port
        return true;
    };
    auto first = std::async(std::launch::async, [&] { return f.bridge->forward(request(1)); });
    auto second = std::async(std::launch::async, [&] { return f.bridge->forward(request(2)); });
    EXPECT_EQ(bridge::compact(*first.get()), R"({"id":1,"result":"pong"})");
    EXPECT_EQ(bridge::compact(*second.get()), R"({"id":2,"result":"pong"})");
    EXPECT_EQ(f.launches, 1);
}

TEST(BridgeDelivery, LaunchWindows) {
    Fixture f;
    f.state("null");
    // Taken before both requests. The launcher never leads to a port, so they can only end by
    // waiting the 600 ms out.
    auto started = std::chrono::steady_clock::now();
    auto first = std::async(std::launch::async, [&] { return f.bridge->forward(request(1)); });
    auto second = std::async(std::launch::async, [&] { return f.bridge->forward(request(2)); });
    EXPECT_EQ(error_text(first.get()), bridge::unreachable_text);
    EXPECT_EQ(error_text(second.get()), bridge::unreachable_text);
    EXPECT_EQ(f.launches, 1);  // the second joined the wait for the first start
    EXPECT_GE(std::chrono::steady_clock::now() - started, f.bridge->timing.wait);

    // After the wait, within the launch window: fails at once, starts nothing.
    auto at_once = std::chrono::steady_clock::now();
    EXPECT_EQ(error_text(f.bridge->forward(request(3))), bridge::unreachable_text);
    EXPECT_LT(std::chrono::steady_clock::now() - at_once, f.bridge->timing.wait);
    EXPECT_EQ(f.launches, 1);

    // Once the launch window is over the next request starts the main program again.
    ASSERT_TRUE(f.bridge->last_launch);
    // Counted from the recorded launch and not from now, because part of the window has already
    // passed.
    std::this_thread::sleep_until(*f.bridge->last_launch + f.bridge->timing.launch_window + 20ms);
    EXPECT_EQ(error_text(f.bridge->forward(request(4))), bridge::unreachable_text);
    EXPECT_EQ(f.launches, 2);
}

TEST(BridgeDelivery, AFailedLaunchIsNotRecorded) {
    Fixture f;
    f.state("null");
    // A start that reports failure opens no launch window, so the second request tries again at
    // once: two requests, two launches.
    f.bridge->launcher = [&] {
        ++f.launches;
        return false;
    };
    EXPECT_EQ(error_text(f.bridge->forward(request(1))), bridge::unreachable_text);
    EXPECT_EQ(error_text(f.bridge->forward(request(2))), bridge::unreachable_text);
    EXPECT_EQ(f.launches, 2);
    EXPECT_FALSE(f.bridge->last_launch);
}

TEST(BridgeDelivery, CancellationEndsTheWait) {
    Fixture f;
    // Longer than the 5 s allowed below, so a request that merely waited to the end would fail the
    // test.
    f.bridge->timing.wait = 10s;
    f.state("null");
    auto pending = std::async(std::launch::async, [&] { return f.bridge->forward(request(8)); });
    while (f.launches == 0) std::this_thread::sleep_for(5ms);
    // The launcher counts before it sleeps, so the loop above ends once the start has begun, and
    // the cancellation may arrive while the launcher is still running.
    EXPECT_FALSE(f.bridge->forward(Json{{"method", "notifications/cancelled"}, {"params", {{"requestId", 8}}}}));
    ASSERT_EQ(pending.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(pending.get());
    EXPECT_TRUE(f.bridge->flights.empty());
}

// The wait for a started main program follows mcp.json as it is written, not the tick: with a
// tick longer than the test runs, only the watch can find the server in time.
TEST(BridgeDelivery, TheStartedProgramsServerIsFoundWhenItsFileIsWritten) {
    struct Case {
        const char* name;
        bool stale_port_first;  // the file first names a port where nothing listens
        bool directory_later;   // the state directory does not exist until the program makes it
        std::chrono::milliseconds tick;
    };
    const Case cases[] = {
        {"written once", false, false, 30s},
        {"a stale port, then the new one", true, false, 30s},
        {"no directory before the start: the tick finds it", false, true, 50ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // In the third row this directory does not exist yet, so there is nothing to watch and a
        // tick of 50 ms has to find it.
        auto dir = c.directory_later ? f.dir.path / "data" : f.dir.path;
        f.bridge->state_dir = dir;
        f.bridge->timing.wait = 1min;
        f.bridge->timing.poll = c.tick;
        FakeServer server([](const Request&) { return Answer{bridge_test::http_answer(200, R"({"result":"pong"})")}; });
        std::thread program;
        f.bridge->launcher = [&] {
            program = std::thread([&] {
                std::this_thread::sleep_for(50ms);
                std::filesystem::create_directories(dir);
                // Another file appearing in the same directory must not end the wait.
                bridge_test::write_file(dir / "unrelated.json", "{}");
                if (c.stale_port_first) {
                    // This reading has a port, but connecting to it fails. The bridge must go on
                    // to the next change instead of giving up on the first port it sees.
                    bridge_test::write_file(dir / "mcp.json", bridge_test::state_json(std::to_string(bridge_test::unused_port())));
                    std::this_thread::sleep_for(50ms);
                }
                bridge_test::write_file(dir / "mcp.json", bridge_test::state_json(std::to_string(server.port())));
            });
            return true;
        };
        auto pending = std::async(std::launch::async, [&] { return f.bridge->forward(request(1)); });
        // The writes take about 100 ms and the tick in the first two rows is 30 s, so an answer
        // within 10 s cannot come from the tick there.
        bool answered = pending.wait_for(10s) == std::future_status::ready;
        // A future from std::async blocks in its destructor until forward returns. Cancelling
        // keeps a failed row from holding the test up for the rest of the minute.
        if (!answered) f.bridge->forward(Json{{"method", "notifications/cancelled"}, {"params", {{"requestId", 1}}}});
        EXPECT_TRUE(answered);
        if (answered) EXPECT_EQ(bridge::compact(*pending.get()), R"({"id":1,"result":"pong"})");
        // The thread uses dir, server and c by reference and must end before they do. Destroying a
        // std::thread that is still joinable would terminate the process.
        if (program.joinable()) program.join();
    }
}

TEST(BridgeDelivery, MainProgramSwitchingMcpOffDuringTheWait) {
    Fixture f;
    f.state("null");
    // The start succeeds, but the file then says MCP is off. Unless the bridge reads the switch
    // again while it waits, this would end in unreachable_text.
    f.bridge->launcher = [&] {
        f.state("null", "false");
        return true;
    };
    EXPECT_EQ(error_text(f.bridge->forward(request(1))), bridge::mcp_off_text);
}

}  // namespace

namespace {

std::string nested(int depth, const std::string& inner = "") {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

TEST(BridgeJson, RefusesValuesNestedTooDeepToPrint) {
    // The limit is inclusive: exactly max_nesting levels parse, one more is refused.
    EXPECT_TRUE(bridge::parse_json(nested(bridge::max_nesting)));
    EXPECT_FALSE(bridge::parse_json(nested(bridge::max_nesting + 1)));
    // The escaped quote does not close the string, so the brace after it is text as well and needs
    // no partner.
    EXPECT_TRUE(bridge::parse_json("[\"" + std::string(1000, '[') + "\\\"{\"]"));  // brackets in strings do not count
    EXPECT_FALSE(bridge::parse_json("{\"a\":1"));
    EXPECT_EQ(bridge::compact(*bridge::parse_json(R"({"b":1,"a":{"d":[1,2.5,"x"],"c":null},"b":2})")),
              R"({"a":{"c":null,"d":[1,2.5,"x"]},"b":2})");  // sorted, compact, the last duplicate wins
}

TEST(BridgeJson, AnswerNestedTooDeepIsAnUnexpectedReply) {
    Fixture f;
    FakeServer server([](const Request&) {
        return Answer{bridge_test::http_answer(200, "{\"result\":" + nested(100000) + "}")};
    });
    f.state(std::to_string(server.port()));
    EXPECT_EQ(error_text(f.bridge->forward(request(1))), "Korvane beklenmeyen bir yanıt verdi (HTTP 200).");
}

}  // namespace
