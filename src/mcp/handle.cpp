/*
 * Answers an HTTP request in two stages: screen judges the head, and answer takes the body once
 * that has passed. The body goes through the protocol layer, which yields a finished reply, a bare
 * acceptance or a tool call; only the tool call is awaited, in a race with the client's departure.
 * The shared list of clients is guarded by its own lock, while the tool list is an immutable
 * snapshot that set_tools swaps as a whole.
 */
#include "mcp/handle.hpp"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <chrono>

#include "framework/log.hpp"
#include "mcp/runner.hpp"
#include "mcp/text.hpp"

namespace mcp::server {
namespace {

using framework::Json;

// Written as a JSON string, so quotes in a header value are escaped in the log line. An absent
// header and one that header() rejects both show as None.
std::string optional_text(const std::optional<std::string>& value) {
    return value ? "Some(" + framework::dump(Json(*value)) + ")" : "None";
}

bool host_allowed(const std::string& value, std::uint16_t port) {
    std::string host = value;
    std::optional<std::string> port_part;
    // The last colon starts the port unless a ']' follows it: "[::1]:41234" is split, but "[::1]"
    // stays whole because its colons belong to the address.
    if (auto colon = value.rfind(':'); colon != std::string::npos && value.find(']', colon) == std::string::npos) {
        host = value.substr(0, colon);
        port_part = value.substr(colon + 1);
    }
    for (auto& c : host) c = text::lower_ascii(c);
    if (host != "127.0.0.1" && host != "localhost" && host != "[::1]") return false;
    // A missing port is accepted. One that is given is compared as text, so "localhost:041234" and
    // "localhost:" are both refused.
    return !port_part || *port_part == std::to_string(port);
}

// Every byte is compared, so the time taken does not tell how much of a guess was right.
bool same_token(std::string_view presented, std::string_view token) {
    // An empty token matches nothing; otherwise a request without credentials, whose presented
    // value is empty too, would pass.
    if (token.empty() || presented.size() != token.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < token.size(); ++i)
        difference |= static_cast<unsigned char>(presented[i] ^ token[i]);
    return difference == 0;
}

std::string trimmed_lower(std::string_view t) {
    auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (!t.empty() && is_space(t.front())) t.remove_prefix(1);
    while (!t.empty() && is_space(t.back())) t.remove_suffix(1);
    std::string out(t);
    for (auto& c : out) c = text::lower_ascii(c);
    return out;
}

std::uint64_t now_ms() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    // A clock set before 1970 would turn into a huge number in the unsigned cast.
    if (since.count() < 0) return 0;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

// Turns an exception into a tool error, so the client still gets an answer under its id. The race
// in answer depends on this: its || operator waits for a success, so a throwing run would leave it
// waiting for the client to go away.
framework::awaitable<Json> run_safely(std::shared_ptr<Shared> shared, std::string name, Json arguments) {
    try {
        co_return co_await run_tool(std::move(shared), std::move(name), std::move(arguments));
    } catch (...) {
        co_return rpc::tool_error(NOT_HANDED_OVER);
    }
}

Response answer_of(const rpc::Reply& reply) {
    return json_text_reply(reply.status, rpc::body_text(reply));
}

}  // namespace

Json client_json(const ClientSeen& c) {
    Json j = Json::object();
    j["name"] = c.name;
    j["version"] = c.version;
    j["lastSeen"] = c.last_seen;
    return j;
}

Response json_reply(unsigned status, const Json& value) { return json_text_reply(status, framework::dump(value)); }

Response json_text_reply(unsigned status, std::string text) {
    if (status < 100 || status > 999) status = 400;
    Response res{static_cast<http::status>(status), 11};
    res.set(http::field::content_type, "application/json");
    res.body() = std::move(text);
    return res;
}

Response refuse(http::status status, std::string_view message) {
    Json error = Json::object();
    // The JSON-RPC code for an invalid request. The object carries no id, since refusals are made
    // before the body is read.
    error["code"] = -32600;
    error["message"] = std::string(message);
    Json body = Json::object();
    body["jsonrpc"] = "2.0";
    body["error"] = std::move(error);
    return json_reply(static_cast<unsigned>(status), body);
}

std::optional<std::string> header(const RequestHead& head, std::string_view name) {
    auto it = head.find(boost::beast::string_view(name.data(), name.size()));
    if (it == head.end()) return std::nullopt;
    std::string_view value(it->value().data(), it->value().size());
    // A value with other characters counts as absent, so callers that need presence alone must
    // look in the head itself.
    if (!text::visible_ascii(value)) return std::nullopt;
    return std::string(value);
}

std::optional<Response> access_refusal(const RequestHead& head, std::uint16_t port, const std::string& token) {
    auto host = header(head, "host");
    // A web page whose domain name was pointed at this machine still sends that name in Host, so
    // the check stops it even though the connection is local.
    if (!host || !host_allowed(*host, port)) {
        framework::log::warn("mcp::server", "MCP: refused Host " + optional_text(host));
        return refuse(http::status::forbidden, "Host not allowed");
    }
    // Looks for the field itself, not through header(), so an Origin with an unreadable value is
    // refused as well.
    if (head.find(http::field::origin) != head.end()) {
        framework::log::warn("mcp::server", "MCP: refused a request with Origin " + optional_text(header(head, "origin")));
        return refuse(http::status::forbidden, "Origin not allowed");
    }
    std::string presented;
    // The 7 is the length of "Bearer ", matched with exact case. Any other form leaves presented
    // empty, which same_token refuses.
    if (auto auth = header(head, "authorization"); auth && auth->size() >= 7 && auth->compare(0, 7, "Bearer ") == 0)
        presented = auth->substr(7);
    if (!same_token(presented, token)) {
        auto res = refuse(http::status::unauthorized, "Unauthorized");
        res.set(http::field::www_authenticate, "Bearer");
        return res;
    }
    return std::nullopt;
}

std::optional<Response> screen(const Shared& shared, const RequestHead& head) {
    if (auto refusal = access_refusal(head, shared.port, shared.token)) return refusal;
    std::string_view target(head.target().data(), head.target().size());
    // Without a '?' the whole target is kept. "/mcp?x=1" gives "/mcp", while "/mcp/" is not found.
    auto path = target.substr(0, target.find('?'));
    if (path.empty()) path = "/";
    if (path != "/mcp") return refuse(http::status::not_found, "Not found");
    if (head.method() != http::verb::post) {
        auto res = refuse(http::status::method_not_allowed, "Method not allowed");
        res.set(http::field::allow, "POST");
        return res;
    }
    auto type = header(head, "content-type");
    // Parameters are cut off before the comparison: "Application/JSON; charset=utf-8" becomes
    // "application/json".
    if (!type || trimmed_lower(std::string_view(*type).substr(0, type->find(';'))) != "application/json")
        return refuse(http::status::unsupported_media_type, "Content-Type must be application/json");
    return std::nullopt;
}

void note_client(Shared& shared, const rpc::ClientInfo& client) {
    std::lock_guard lock(shared.clients_lock);
    auto& list = shared.clients;
    // Removing the old entry before inserting at the front keeps one entry per name, newest first,
    // with the latest version. The resize then drops those seen longest ago.
    std::erase_if(list, [&](const ClientSeen& c) { return c.name == client.name; });
    list.insert(list.begin(), ClientSeen{client.name, client.version, now_ms()});
    if (list.size() > shared.limits.clients) list.resize(shared.limits.clients);
}

std::vector<ClientSeen> clients_of(const Shared& shared) {
    std::lock_guard lock(shared.clients_lock);
    return shared.clients;
}

void set_tools(Shared& shared, const Json& tools) {
    auto split = inputs::split(tools);
    // The list is prepared before split.listed is moved away, and all of this happens before the
    // lock is taken.
    auto prepared = rpc::prepare_list(split.listed, shared.version);
    auto next = std::make_shared<const Tools>(Tools{std::move(split.listed), std::move(split.notes), std::move(prepared)});
    std::unique_lock lock(shared.tools_lock);
    // The lock covers only the pointer swap. A request that took the former snapshot keeps it
    // alive until it is done.
    shared.tools = std::move(next);
}

namespace {

// Everything but a tool call is answered without waiting.
std::variant<Response, rpc::RunTool> route_request(Shared& shared, const RequestHead& head, const std::string& body) {
    rpc::McpHeaders headers{header(head, "mcp-protocol-version"), header(head, "mcp-method"), header(head, "mcp-name")};
    // Held for the whole function, so the list lasts through rpc::route even if set_tools replaces
    // it meanwhile. Until a list is set, an empty one stands in.
    auto tools = shared.tools_snapshot();
    static const Tools none{Json::array(), {}, {}};
    const Tools& snapshot = tools ? *tools : none;
    std::vector<rpc::ClientInfo> seen;
    rpc::RouteContext context{snapshot.listed, snapshot.notes, shared.version,
                              [&seen](rpc::ClientInfo c) { seen.push_back(std::move(c)); }, snapshot.prepared};
    auto outcome = rpc::route(body, headers, context);
    for (const auto& client : seen) note_client(shared, client);

    if (auto* reply = std::get_if<rpc::Reply>(&outcome)) return answer_of(*reply);
    if (std::holds_alternative<rpc::Accepted>(outcome)) return Response{http::status::accepted, 11};
    return std::get<rpc::RunTool>(std::move(outcome));
}

}  // namespace

// The head is taken by reference, so the caller must keep it alive until this coroutine completes.
framework::awaitable<std::optional<Response>> answer(std::shared_ptr<Shared> shared, const RequestHead& head,
                                                     std::string body, Gone gone) {
    auto routed = route_request(*shared, head, body);
    if (auto* response = std::get_if<Response>(&routed)) co_return std::move(*response);
    auto job = std::get<rpc::RunTool>(std::move(routed));
    using namespace boost::asio::experimental::awaitable_operators;
    // The name is copied and the arguments are moved; the id fields of job stay in place for the
    // reply. Whichever side finishes first cancels the other.
    auto finished = co_await (run_safely(shared, job.name, std::move(job.arguments)) || gone());
    // Index 1 means that gone() finished first, so there is nobody left to answer.
    if (finished.index() == 1) co_return std::nullopt;
    Json result = std::move(std::get<0>(finished));
    if (job.modern) result = rpc::complete(std::move(result), shared->version);
    co_return answer_of(rpc::Reply{rpc::result_body(job.id, std::move(result)), 200, job.id_text});
}

}  // namespace mcp::server
