/*
 * Pins down how one MCP request body and its MCP headers become an outcome: a finished Reply,
 * Accepted for a message that needs no answer, or RunTool for a call whose arguments passed the
 * schema. The local route helper feeds each body through mcp::rpc::route with a fixed tool list
 * and notes the clients reported on the way. modern and meta build the headers and the _meta
 * member of the newer protocol; bodies without that member are the legacy ones. The last tests
 * compare list answers prepared in advance with those built per request. Many replies are compared
 * as dumped text, so member order matters.
 */
#include <gtest/gtest.h>

#include "mcp/rpc.hpp"

namespace {

using framework::Json;
using mcp::rpc::McpHeaders;

struct Routed {
    mcp::rpc::Outcome outcome;
    std::vector<mcp::rpc::ClientInfo> clients;
};

// echo requires a text argument, which the validation tests leave out or mistype; çiz has a
// non-ASCII name, so its Mcp-Name header can also arrive in base64.
const char* TOOLS = R"([{"name":"echo","annotations":{"readOnlyHint":true},
  "inputSchema":{"type":"object","required":["text"],"properties":{"text":{"type":"string"}}}},
  {"name":"çiz","inputSchema":{"type":"object"}}])";

// The split list is static: built on the first call, then shared by the tests. The callback writes
// into r, which outlives the call to mcp::rpc::route.
Routed route(const std::string& body, McpHeaders headers = {}) {
    static const auto split = mcp::inputs::split(Json::parse(TOOLS));
    Routed r{mcp::rpc::Accepted{}, {}};
    mcp::rpc::RouteContext context{split.listed, split.notes, "0.1.0",
                                   [&](mcp::rpc::ClientInfo c) { r.clients.push_back(std::move(c)); }};
    r.outcome = mcp::rpc::route(body, headers, context);
    return r;
}

McpHeaders modern(const std::string& method, std::optional<std::string> name = std::nullopt) {
    return {"2026-07-28", method, std::move(name)};
}

// version is raw JSON, quotes included, so that a case can send the number 5. The result is a bare
// member without outer braces, to be spliced into params.
std::string meta(const std::string& version = "\"2026-07-28\"") {
    return R"("_meta":{"io.modelcontextprotocol/protocolVersion":)" + version +
           R"(,"io.modelcontextprotocol/clientCapabilities":{},"io.modelcontextprotocol/clientInfo":{"name":"c","version":"1"}})";
}

// The status depends on the protocol as well as the error: a missing tool name is 200 for legacy
// and 400 for modern, an unknown method 200 against 404, while an unlisted tool is 200 for both.
// ping is known to legacy requests and server/discover to modern ones, so each is an unknown
// method on the other side.
TEST(McpRpc, ErrorsWithCodesAndStatuses) {
    // Some cases fix the order of the checks. The modern call without a name also lacks its
    // Mcp-Name header, yet the missing name is reported; a _meta version of 2025-06-18 differs
    // from its header, yet it is refused as unsupported. Headers are compared with case:
    // Tools/list and Echo do not match.
    struct Case {
        const char* what;
        std::string body;
        McpHeaders headers;
        unsigned status;
        int code;
        std::string message;
        // The id comes back with its type, "a" as a string and 1 as a number, but is null where
        // the body is no valid request, even for {"id":1}.
        Json id;
    } cases[] = {
        {"not json", "{", {}, 400, -32700, "Parse error", nullptr},
        {"batch", "[]", {}, 400, -32600, "Batch requests are not supported", nullptr},
        {"number", "5", {}, 400, -32600, "Invalid request", nullptr},
        {"id only", R"({"id":1})", {}, 400, -32600, "Invalid request", nullptr},
        {"null id", R"({"jsonrpc":"2.0","id":null,"method":"ping"})", {}, 400, -32600, "Invalid request id", nullptr},
        {"legacy modern header", R"({"id":1,"method":"ping"})", {"2026-07-28", {}, {}}, 400, -32602,
         "Missing io.modelcontextprotocol/protocolVersion in _meta", 1},
        {"legacy unknown header", R"({"id":"a","method":"ping"})", {"2025-01-01", {}, {}}, 400, -32600,
         "Unsupported protocol version", "a"},
        {"legacy call without name", R"({"id":1,"method":"tools/call","params":{}})", {}, 200, -32602, "Missing tool name", 1},
        {"legacy unknown method", R"({"id":1,"method":"server/discover"})", {}, 200, -32601, "Method not found", 1},
        {"unlisted tool", R"({"id":1,"method":"tools/call","params":{"name":"nope"}})", {}, 200, -32602,
         "Unknown tool: nope", 1},
        {"modern number version", R"({"id":1,"method":"ping","params":{)" + meta("5") + "}}", modern("ping"), 400, -32602,
         "protocolVersion must be a string", 1},
        {"modern legacy version", R"({"id":1,"method":"ping","params":{)" + meta("\"2025-06-18\"") + "}}",
         modern("ping"), 400, -32022, "Unsupported protocol version", 1},
        {"modern version header", R"({"id":1,"method":"tools/list","params":{)" + meta() + "}}",
         {"2025-06-18", "tools/list", {}}, 400, -32020,
         "Header mismatch: MCP-Protocol-Version header does not match the request's protocolVersion", 1},
        {"modern method header", R"({"id":1,"method":"tools/list","params":{)" + meta() + "}}", modern("Tools/list"), 400,
         -32020, "Header mismatch: Mcp-Method header does not match the request's method", 1},
        {"modern no capabilities",
         R"({"id":1,"method":"tools/list","params":{"_meta":{"io.modelcontextprotocol/protocolVersion":"2026-07-28"}}})",
         modern("tools/list"), 400, -32602, "Missing io.modelcontextprotocol/clientCapabilities in _meta", 1},
        {"modern call without name", R"({"id":1,"method":"tools/call","params":{)" + meta() + "}}", modern("tools/call"),
         400, -32602, "Missing tool name", 1},
        {"modern name header missing", R"({"id":1,"method":"tools/call","params":{"name":"echo",)" + meta() + "}}",
         modern("tools/call"), 400, -32020, "Header mismatch: Mcp-Name header does not match the tool name", 1},
        {"modern name header case", R"({"id":1,"method":"tools/call","params":{"name":"echo",)" + meta() + "}}",
         modern("tools/call", "Echo"), 400, -32020, "Header mismatch: Mcp-Name header does not match the tool name", 1},
        {"modern name header unpadded", R"({"id":1,"method":"tools/call","params":{"name":"çiz",)" + meta() + "}}",
         modern("tools/call", "=?base64?w6dpeg?="), 400, -32020,
         "Header mismatch: Mcp-Name header does not match the tool name", 1},
        {"modern ping", R"({"id":1,"method":"ping","params":{)" + meta() + "}}", modern("ping"), 404, -32601,
         "Method not found", 1},
        {"modern unlisted", R"({"id":1,"method":"tools/call","params":{"name":"nope",)" + meta() + "}}",
         modern("tools/call", "nope"), 200, -32602, "Unknown tool: nope", 1},
    };
    for (const auto& c : cases) {
        auto r = route(c.body, c.headers);
        auto* reply = std::get_if<mcp::rpc::Reply>(&r.outcome);
        // Ends the test at an outcome of another kind, since the checks below would follow a null
        // pointer.
        ASSERT_TRUE(reply) << c.what;
        EXPECT_EQ(reply->status, c.status) << c.what;
        EXPECT_EQ(reply->body["error"]["code"], c.code) << c.what;
        EXPECT_EQ(reply->body["error"]["message"], c.message) << c.what;
        EXPECT_EQ(reply->body["id"], c.id) << c.what;
    }
}

TEST(McpRpc, BatchBodyBytes) {
    auto r = route("[]");
    EXPECT_EQ(framework::dump(std::get<mcp::rpc::Reply>(r.outcome).body),
              R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Batch requests are not supported"}})");
}

TEST(McpRpc, VersionRefusalDataListsEveryVersion) {
    // This legacy request carries its version in the header alone, and requested repeats that
    // value as sent.
    auto r = route(R"({"id":1,"method":"ping"})", {"x", {}, {}});
    EXPECT_EQ(framework::dump(std::get<mcp::rpc::Reply>(r.outcome).body["error"]["data"]),
              R"({"supported":["2026-07-28","2025-11-25","2025-06-18","2025-03-26","2024-11-05"],"requested":"x"})");
}

// A method without an id gets no answer, so even the unsupported version 1999 in its _meta is not
// refused. A body with an id but no method counts as a client's answer if result or error is
// present, even as null; with neither it is an invalid request.
TEST(McpRpc, NotificationsAndClientAnswersAreAccepted) {
    for (const char* body : {R"({"method":"notifications/initialized"})", R"({"id":1,"result":{}})",
                             R"({"id":1,"error":null})",
                             R"({"method":"x","params":{"_meta":{"io.modelcontextprotocol/protocolVersion":"1999"}}})"})
        EXPECT_TRUE(std::holds_alternative<mcp::rpc::Accepted>(route(body).outcome)) << body;
}

// A legacy version asked for is given back; the other values tried, the modern 2026-07-28 among
// them, get 2025-11-25, the newest legacy one. The header bogus does not matter to initialize,
// though ping is refused for such a value.
TEST(McpRpc, InitializeNegotiatesALegacyVersion) {
    struct Case {
        const char* asked;
        const char* answered;
    } cases[] = {{R"("2025-06-18")", "2025-06-18"}, {R"("2026-07-28")", "2025-11-25"}, {R"("1.0")", "2025-11-25"},
                 {"null", "2025-11-25"}};
    for (const auto& c : cases) {
        auto r = route(std::string(R"({"id":0,"method":"initialize","params":{"protocolVersion":)") + c.asked +
                           R"(,"clientInfo":{"name":"agent","version":7}}})",
                       {"bogus", {}, {}});
        auto& body = std::get<mcp::rpc::Reply>(r.outcome).body;
        EXPECT_EQ(body["result"]["protocolVersion"], c.answered);
        ASSERT_EQ(r.clients.size(), 1u);
        EXPECT_EQ(r.clients[0].name, "agent");
        // The version 7 is a number, not a string, so it is recorded as empty and the request
        // still succeeds.
        EXPECT_EQ(r.clients[0].version, "");
    }
    auto r = route(R"({"id":0,"method":"initialize"})");
    auto& result = std::get<mcp::rpc::Reply>(r.outcome).body["result"];
    EXPECT_EQ(framework::dump(result["capabilities"]), R"({"tools":{"listChanged":false}})");
    EXPECT_EQ(framework::dump(result["serverInfo"]), R"({"name":"korvane","title":"Korvane","version":"0.1.0"})");
    // size counts bytes, so any edit that changes the length of the instructions must change this
    // number too.
    EXPECT_EQ(result["instructions"].get<std::string>().size(), 713u);
    EXPECT_FALSE(result.contains("resultType"));
}

TEST(McpRpc, LegacyAndModernResults) {
    auto ping = route(R"({"id":1,"method":"ping"})");
    EXPECT_EQ(framework::dump(std::get<mcp::rpc::Reply>(ping.outcome).body), R"({"jsonrpc":"2.0","id":1,"result":{}})");

    auto list = route(R"({"id":2,"method":"tools/list","params":{)" + meta() + "}}", modern("tools/list"));
    auto& result = std::get<mcp::rpc::Reply>(list.outcome).body["result"];
    std::vector<std::string> keys;
    for (auto& [k, v] : result.items()) keys.push_back(k);
    // The method's own members come first; resultType and _meta follow them on modern results and
    // are absent from legacy ones.
    EXPECT_EQ(keys, (std::vector<std::string>{"tools", "ttlMs", "cacheScope", "resultType", "_meta"}));
    EXPECT_EQ(result["ttlMs"], 300000);
    EXPECT_EQ(framework::dump(result["_meta"]),
              R"({"io.modelcontextprotocol/serverInfo":{"name":"korvane","title":"Korvane","version":"0.1.0"}})");
    // No initialize came before: a modern request brings its clientInfo in _meta, and the client
    // is reported from there.
    ASSERT_EQ(list.clients.size(), 1u);
    EXPECT_EQ(list.clients[0].version, "1");

    auto discover = route(R"({"id":3,"method":"server/discover","params":{)" + meta() + "}}", modern("server/discover"));
    auto& d = std::get<mcp::rpc::Reply>(discover.outcome).body["result"];
    EXPECT_EQ(d["supportedVersions"].size(), 5u);
    EXPECT_EQ(d["cacheScope"], "private");
}

// Arguments that break the schema give a result with isError, not a JSON-RPC error, and no job to
// run. Arguments left out count as {}, so echo fails for its missing text while çiz passes. A
// RunTool job keeps the id and the protocol kind along with the name and arguments.
TEST(McpRpc, ToolCallsValidateThenRun) {
    auto legacy_bad = route(R"({"id":4,"method":"tools/call","params":{"name":"echo"}})");
    auto& bad = std::get<mcp::rpc::Reply>(legacy_bad.outcome);
    EXPECT_EQ(bad.status, 200u);
    EXPECT_EQ(bad.body["result"]["isError"], true);
    EXPECT_FALSE(bad.body["result"].contains("resultType"));

    auto modern_bad = route(R"({"id":4,"method":"tools/call","params":{"name":"echo","arguments":{"text":1},)" + meta() +
                                "}}",
                            modern("tools/call", "echo"));
    auto& mb = std::get<mcp::rpc::Reply>(modern_bad.outcome).body["result"];
    std::vector<std::string> keys;
    for (auto& [k, v] : mb.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"content", "isError", "resultType", "_meta"}));

    auto run = route(R"({"id":"x","method":"tools/call","params":{"name":"echo","arguments":{"text":"hi"}}})");
    auto& job = std::get<mcp::rpc::RunTool>(run.outcome);
    EXPECT_EQ(job.name, "echo");
    EXPECT_EQ(job.id, "x");
    EXPECT_FALSE(job.modern);
    EXPECT_EQ(framework::dump(job.arguments), R"({"text":"hi"})");

    // The name may arrive as raw UTF-8 or in base64: w6dpeg== decodes to the bytes C3 A7 69 7A,
    // which spell çiz.
    for (const char* header : {"çiz", "=?base64?w6dpeg==?="}) {
        auto encoded = route(R"({"id":5,"method":"tools/call","params":{"name":"çiz",)" + meta() + "}}",
                             modern("tools/call", header));
        auto* j = std::get_if<mcp::rpc::RunTool>(&encoded.outcome);
        ASSERT_TRUE(j) << header;
        EXPECT_TRUE(j->modern);
        EXPECT_EQ(framework::dump(j->arguments), "{}");
    }
}

// The brackets are balanced, so depth alone gets the first body refused; a parser that recurses
// per bracket could run out of stack on it. The second body, 100 arrays inside two objects, must
// still parse, so the limit lies between the two.
TEST(McpRpc, DeepNestingIsAParseErrorNotACrash) {
    std::string deep = R"({"id":1,"method":"tools/call","params":{"name":"echo","arguments":{"text":)";
    deep += std::string(200000, '[') + std::string(200000, ']') + "}}}";
    auto r = route(deep);
    EXPECT_EQ(std::get<mcp::rpc::Reply>(r.outcome).body["error"]["code"], -32700);
    std::string fine = R"({"id":1,"method":"ping","params":{"a":)" + std::string(100, '[') + std::string(100, ']') + "}}";
    EXPECT_EQ(framework::dump(std::get<mcp::rpc::Reply>(route(fine).outcome).body["result"]), "{}");
}

TEST(McpRpc, HeaderValueDecoding) {
    using mcp::rpc::decode_header_value;
    EXPECT_EQ(decode_header_value("=?base64?"), "=?base64?");
    // The prefix =?base64? has 9 characters and the suffix ?= has 2. This value has 10 and fits
    // both only by sharing a question mark, so it is no wrapper and comes back unchanged.
    EXPECT_EQ(decode_header_value("=?base64?="), "=?base64?=");
    EXPECT_EQ(decode_header_value("=?base64?" "?="), "");
    EXPECT_EQ(decode_header_value(""), "");
    EXPECT_EQ(decode_header_value("plain"), "plain");
    EXPECT_EQ(decode_header_value("=?base64?w6c=?="), "ç");
    EXPECT_EQ(decode_header_value("=?base64?/w==?="), std::nullopt);   // not UTF-8
    EXPECT_EQ(decode_header_value("=?base64?w6 c=?="), std::nullopt);  // a space
    // The letter d stands for 29, binary 011101, whose last two bits fall outside the two decoded
    // bytes and must be zero; c is 28, which ends in 00.
    EXPECT_EQ(decode_header_value("=?base64?w6d=?="), std::nullopt);   // stray bits
    EXPECT_EQ(decode_header_value("=?base64?w6c?="), std::nullopt);    // no fill
}

}  // namespace

namespace {

// Returns the reply's bytes, with or without a list prepared in advance. The client callback is
// null although modern bodies carry clientInfo, so routing has to work without one. An outcome
// other than Reply makes std::get throw.
std::string answered_text(const std::string& body, const McpHeaders& headers, const Json& tools, bool prepared) {
    auto split = mcp::inputs::split(tools);
    mcp::rpc::RouteContext context{split.listed, split.notes, "0.1.0", nullptr};
    if (prepared) context.prepared = mcp::rpc::prepare_list(split.listed, "0.1.0");
    auto outcome = mcp::rpc::route(body, headers, context);
    return mcp::rpc::body_text(std::get<mcp::rpc::Reply>(outcome));
}

}  // namespace

// The list's answer written out once must be the very bytes it was written out per request.
TEST(McpRpc, APreparedListAnswersTheSameBytes) {
    const Json tools = Json::parse(TOOLS);
    const std::string ids[] = {"1", "1e2", R"("a\u0041")", "-0"};
    for (const auto& id : ids) {
        std::string legacy = R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":"tools/list"})";
        std::string latest = R"({"id":)" + id + R"(,"method":"tools/list","params":{)" + meta() + "}}";
        auto fresh = answered_text(legacy, {}, tools, false);
        EXPECT_EQ(answered_text(legacy, {}, tools, true), fresh) << id;
        // Two equally wrong answers would pass the comparison above, so the start of the text, id
        // included, is checked as well.
        EXPECT_TRUE(fresh.starts_with(R"({"jsonrpc":"2.0","id":)" + id + R"(,"result":{"tools":[{"name":"echo")")) << fresh;
        auto modern_fresh = answered_text(latest, modern("tools/list"), tools, false);
        EXPECT_EQ(answered_text(latest, modern("tools/list"), tools, true), modern_fresh) << id;
        EXPECT_NE(modern_fresh.find(R"("resultType":"complete")"), std::string::npos);
    }
}

// Each prepared text belongs to the list it was made from; one cached across calls would show the
// tool a twice. legacy holds the result object alone, without the id, which differs per request.
TEST(McpRpc, APreparedListFollowsItsList) {
    auto first = mcp::rpc::prepare_list(Json::parse(R"([{"name":"a"}])"), "0.1.0");
    auto second = mcp::rpc::prepare_list(Json::parse(R"([{"name":"b"}])"), "0.1.0");
    EXPECT_EQ(*first.legacy, R"({"tools":[{"name":"a"}]})");
    EXPECT_EQ(*second.legacy, R"({"tools":[{"name":"b"}]})");
    EXPECT_NE(*first.modern, *second.modern);
}
