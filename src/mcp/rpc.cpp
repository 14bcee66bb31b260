/*
 * Routes one JSON-RPC body to a ready reply, a tool run for the caller, or a bare acceptance.
 * route vets the body, then picks a path by whether _meta carries the protocol version key:
 * route_modern holds the headers against the body, while route_legacy takes its version from a
 * header. Both pass tool calls to call, which checks the arguments before handing back RunTool. A
 * reply may carry the id's original text and a prepared list text beside its JSON, and body_text
 * joins these when the reply is written. Lists, notes and the client callback come in through
 * RouteContext.
 */
#include "mcp/rpc.hpp"

#include <algorithm>
#include <type_traits>

#include "mcp/text.hpp"

namespace mcp::rpc {

using framework::Json;

const std::string_view INSTRUCTIONS =
    "Korvane manages GİB e-Arşiv invoices for Turkish freelancers. Tools act on the company active in the Korvane "
    "app unless they name another (company: an id or VKN/TCKN from list_companies); naming one never switches the "
    "app. create_invoice and duplicate_invoice create unsigned drafts. A draft becomes a legal invoice once signed: "
    "request_signing_sms has GİB text the user an SMS code, and sign_invoices signs with the code the user gives "
    "you. Signing, deleting and changing company details work only while the user has allowed agent actions in "
    "Korvane; otherwise those tools say so. Never sign without the user's code for that request. Dates are "
    "DD/MM/YYYY. Tool messages are in Turkish; relay them to the user.";

namespace {

const char* PROTOCOL_VERSION_KEY = "io.modelcontextprotocol/protocolVersion";

bool is_legacy(std::string_view v) {
    return std::find(std::begin(LEGACY_VERSIONS), std::end(LEGACY_VERSIONS), v) != std::end(LEGACY_VERSIONS);
}

// Counts the nesting of arrays and objects outside strings; a cheap pass before the real parse.
bool too_deep(std::string_view body) {
    // Brackets inside strings do not count: {"a":"[["} reaches depth 1. Stray closers may take
    // depth below zero; refusing such a body is left to the parse that follows.
    int depth = 0;
    bool in_string = false, escaped = false;
    for (char c : body) {
        if (in_string) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > MAX_DEPTH) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

bool json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skip_space(std::string_view text, std::size_t at) {
    while (at < text.size() && json_space(text[at])) ++at;
    return at;
}

// From the opening quote to just past the closing one.
std::size_t skip_string(std::string_view text, std::size_t at) {
    for (++at; at < text.size(); ++at) {
        if (text[at] == '\\') ++at;
        else if (text[at] == '"') return at + 1;
    }
    return text.size();
}

// Returns the position just past the value starting at at. A scalar runs to the next space, comma
// or closing bracket. A container ends when its depth returns to 0, with strings skipped whole so
// brackets inside them are not counted. It does not validate, so the text must already have
// parsed.
std::size_t skip_value(std::string_view text, std::size_t at) {
    if (at >= text.size()) return at;
    if (text[at] == '"') return skip_string(text, at);
    if (text[at] != '{' && text[at] != '[') {
        while (at < text.size() && !json_space(text[at]) && text[at] != ',' && text[at] != '}' && text[at] != ']') ++at;
        return at;
    }
    int depth = 0;
    while (at < text.size()) {
        char c = text[at];
        if (c == '"') {
            at = skip_string(text, at);
            continue;
        }
        if (c == '{' || c == '[') ++depth;
        else if ((c == '}' || c == ']') && --depth == 0) return at + 1;
        ++at;
    }
    return at;
}

// The text of the top-level "id" member exactly as it stands in a body that already parsed as an
// object. The reader keeps the last of two equal names, so the last one counts here too; names
// are compared after their escapes are decoded, as the reader compares them.
std::string raw_id(std::string_view body) {
    std::size_t at = 0;
    // A UTF-8 byte order mark may stand before the object; without this step the brace test below
    // would fail and the id text would be lost.
    if (body.starts_with("\xEF\xBB\xBF")) at = 3;
    at = skip_space(body, at);
    if (at >= body.size() || body[at] != '{') return {};
    std::string found;
    for (at = skip_space(body, at + 1); at < body.size() && body[at] == '"';) {
        std::size_t key_end = skip_string(body, at);
        auto key = Json::parse(body.substr(at, key_end - at), nullptr, false);
        at = skip_space(body, key_end);
        if (at >= body.size() || body[at] != ':') return {};
        std::size_t value = skip_space(body, at + 1);
        // Jumping over the whole value keeps an id nested in params or another member out of the
        // search.
        at = skip_value(body, value);
        // The slice keeps the id as sent, which writing the parsed number again could change, as
        // with 1.50. For {"id":1,"id":1.50} found ends as 1.50.
        if (key.is_string() && key.get_ref<const std::string&>() == "id") found = body.substr(value, at - value);
        at = skip_space(body, at);
        if (at < body.size() && body[at] == ',') at = skip_space(body, at + 1);
    }
    return found;
}

Reply error(const Json& id, int code, std::string_view message, unsigned status,
            std::optional<Json> data = std::nullopt) {
    return {error_body(id, code, message, std::move(data)), status};
}

Json version_refusal(std::string_view requested) {
    Json data = Json::object();
    data["supported"] = supported_versions();
    data["requested"] = std::string(requested);
    return data;
}

// Accepts a null pointer or a non-object, so lookups can be chained without tests in between. The
// result points into object and must not outlive it. A member holding JSON null still gives a
// non-null pointer, so callers test the type too.
const Json* member(const Json* object, const char* key) {
    if (!object || !object->is_object()) return nullptr;
    auto it = object->find(key);
    return it == object->end() ? nullptr : &*it;
}

Json list_result_json(const Json& listed, bool modern, const std::string& version) {
    Json result = Json::object();
    result["tools"] = listed;
    return modern ? complete(cacheable(std::move(result)), version) : result;
}

// The list is the largest answer and the most asked for; copying and writing it out per request
// was most of its cost.
Reply list_reply(const Json& id, bool modern, const RouteContext& context) {
    const auto& prepared = modern ? context.prepared.modern : context.prepared.legacy;
    if (!prepared) return Reply{result_body(id, list_result_json(context.listed, modern, context.version)), 200};
    // This body has no result member; body_text(const Reply&) writes the prepared text in its
    // place, so dumping the body alone would lose the list.
    Json body = Json::object();
    body["jsonrpc"] = "2.0";
    body["id"] = id;
    return Reply{std::move(body), 200, {}, prepared};
}

Outcome route_legacy(const Json& id, const std::string& method, const Json* params, const McpHeaders& headers,
                     const RouteContext& context) {
    // initialize is answered before the version header is read, because this is the request that
    // settles the version.
    if (method == "initialize") {
        if (auto info = client_info(member(params, "clientInfo")); info && context.on_client) context.on_client(*info);
        // A known legacy version is echoed back; a missing, non-string or unknown one is answered
        // with 2025-11-25 and not refused.
        std::string answered = "2025-11-25";
        if (auto asked = member(params, "protocolVersion"); asked && asked->is_string() && is_legacy(asked->get<std::string>()))
            answered = asked->get<std::string>();
        Json result = Json::object();
        result["protocolVersion"] = answered;
        result["capabilities"] = capabilities();
        result["serverInfo"] = server_info(context.version);
        result["instructions"] = std::string(INSTRUCTIONS);
        return Reply{result_body(id, std::move(result)), 200};
    }
    // A request without the version header is treated as 2025-03-26.
    std::string version = headers.protocol_version.value_or("2025-03-26");
    if (version == MODERN_VERSION)
        return error(id, -32602, "Missing io.modelcontextprotocol/protocolVersion in _meta", 400);
    if (!is_legacy(version)) return error(id, -32600, "Unsupported protocol version", 400, version_refusal(version));
    if (method == "ping") return Reply{result_body(id, Json::object()), 200};
    if (method == "tools/list") return list_reply(id, false, context);
    if (method == "tools/call") {
        auto name = member(params, "name");
        // A missing tool name and an unknown method come with HTTP 200 on this path, where
        // route_modern uses 400 and 404.
        if (!name || !name->is_string()) return error(id, -32602, "Missing tool name", 200);
        return call(id, name->get<std::string>(), params, false, context);
    }
    return error(id, -32601, "Method not found", 200);
}

}  // namespace

// The order of insertion matters: body_text expects the dump to begin with jsonrpc and then id
// when it puts the original id text back.
Json result_body(const Json& id, Json result) {
    Json body = Json::object();
    body["jsonrpc"] = "2.0";
    body["id"] = id;
    body["result"] = std::move(result);
    return body;
}

std::string list_result(const Json& listed, bool modern, const std::string& version) {
    return framework::dump(list_result_json(listed, modern, version));
}

// Renders the list once for each path. The texts are fixed from then on and the modern one
// includes the version, so a change to the list or version needs a new call.
PreparedList prepare_list(const Json& listed, const std::string& version) {
    return {std::make_shared<const std::string>(list_result(listed, false, version)),
            std::make_shared<const std::string>(list_result(listed, true, version))};
}

// A prepared result is wrapped by plain text joining, so the list is not dumped again; it must
// already be valid JSON, as nothing checks it here. The id comes from the original text if there
// is one, else from the body, else it is null.
std::string body_text(const Reply& reply) {
    if (!reply.result_text) return body_text(reply.body, reply.id_text);
    constexpr std::string_view head = R"({"jsonrpc":"2.0","id":)", tail = R"(,"result":)";
    auto id = reply.body.find("id");
    std::string id_text = !reply.id_text.empty() ? reply.id_text
                          : id != reply.body.end() ? framework::dump(*id)
                                                   : std::string("null");
    std::string text;
    text.reserve(head.size() + id_text.size() + tail.size() + reply.result_text->size() + 1);
    text.append(head).append(id_text).append(tail).append(*reply.result_text).push_back('}');
    return text;
}

std::string body_text(const Json& body, std::string_view id_text) {
    std::string text = framework::dump(body);
    constexpr std::string_view head = R"({"jsonrpc":"2.0","id":)";
    auto id = body.find("id");
    if (id_text.empty() || id == body.end() || !text.starts_with(head)) return text;
    // The id's own dump gives the length to cut. If an id sent as 1.50 dumps as 1.5, the 3
    // characters after the 22-character head are replaced by 1.50.
    text.replace(head.size(), framework::dump(*id).size(), id_text);
    return text;
}

Json error_body(const Json& id, int code, std::string_view message, std::optional<Json> data) {
    Json error = Json::object();
    error["code"] = code;
    error["message"] = std::string(message);
    if (data) error["data"] = std::move(*data);
    Json body = Json::object();
    body["jsonrpc"] = "2.0";
    body["id"] = id;
    body["error"] = std::move(error);
    return body;
}

// Puts a failure inside a tool result with isError set, not in a JSON-RPC error member as
// error_body does.
Json tool_error(std::string_view message) {
    Json inner = Json::object();
    inner["message"] = std::string(message);
    return inputs::error_result(std::move(inner));
}

Json server_info(const std::string& version) {
    Json info = Json::object();
    info["name"] = "korvane";
    info["title"] = "Korvane";
    info["version"] = version;
    return info;
}

Json capabilities() {
    Json tools = Json::object();
    tools["listChanged"] = false;
    Json caps = Json::object();
    caps["tools"] = std::move(tools);
    return caps;
}

Json supported_versions() {
    Json list = Json::array({std::string(MODERN_VERSION)});
    for (auto v : LEGACY_VERSIONS) list.push_back(std::string(v));
    return list;
}

// A client counts only if it gives a string name; a missing or non-string version becomes empty
// text and does not drop the client.
std::optional<ClientInfo> client_info(const Json* value) {
    if (!value || !value->is_object()) return std::nullopt;
    auto name = value->find("name");
    if (name == value->end() || !name->is_string()) return std::nullopt;
    ClientInfo info{name->get<std::string>(), ""};
    auto version = value->find("version");
    if (version != value->end() && version->is_string()) info.version = version->get<std::string>();
    return info;
}

// Values without the =?base64? and ?= ends pass through as they are. An empty optional means the
// ends were there but the content did not decode or was not valid UTF-8.
std::optional<std::string> decode_header_value(std::string_view t) {
    constexpr std::string_view open = "=?base64?", close = "?=";
    // The two ends take 9 + 2 = 11 characters. Without the length test, =?base64?= with its 10
    // characters would match both ends through a shared question mark, and the length computed
    // below would wrap around.
    if (t.size() < 11 || t.substr(0, open.size()) != open || t.substr(t.size() - close.size()) != close)
        return std::string(t);
    auto decoded = text::base64_decode(t.substr(open.size(), t.size() - open.size() - close.size()));
    if (!decoded || !text::valid_utf8(*decoded)) return std::nullopt;
    return decoded;
}

Json cacheable(Json result) {
    if (!result.is_object()) return result;
    result["ttlMs"] = 300000;
    result["cacheScope"] = "private";
    return result;
}

Json complete(Json result, const std::string& version) {
    if (!result.is_object()) return result;
    result["resultType"] = "complete";
    // An existing _meta object keeps its other members and only has serverInfo set.
    if (!result.contains("_meta")) result["_meta"] = Json::object();
    auto& meta = result["_meta"];
    if (meta.is_object()) meta["io.modelcontextprotocol/serverInfo"] = server_info(version);
    return result;
}

Reply mismatch(const Json& id, std::string_view which) {
    return error(id, -32020, "Header mismatch: " + std::string(which), 400);
}

// Decides whether a tool call may run but does not run it. The name must be in the public list,
// and the arguments are checked when the tool has notes. RunTool leaves the execution to the
// caller.
Outcome call(const Json& id, const std::string& name, const Json* params, bool modern, const RouteContext& context) {
    bool listed = false;
    if (context.listed.is_array())
        for (const auto& tool : context.listed) {
            auto n = member(&tool, "name");
            if (n && n->is_string() && n->get_ref<const std::string&>() == name) {
                listed = true;
                break;
            }
        }
    if (!listed) return error(id, -32602, "Unknown tool: " + name, 200);
    const Json* given = member(params, "arguments");
    // Absent arguments become an empty object, so a schema's required fields are reported by name
    // and not as one wrong type.
    Json arguments = given ? *given : Json::object();
    if (auto notes = context.notes.find(name); notes != context.notes.end()) {
        auto found = inputs::problems(notes->second, arguments);
        if (!found.empty()) {
            // Wrong arguments are answered with a tool result, not a protocol error, so the client
            // gets a message for each failing path.
            Json result = inputs::invalid_input(found);
            if (modern) result = complete(std::move(result), context.version);
            return Reply{result_body(id, std::move(result)), 200};
        }
    }
    return RunTool{name, id, std::move(arguments), modern};
}

Outcome route_modern(const Json& id, const std::string& method, const Json* params, const Json& meta,
                     const McpHeaders& headers, const RouteContext& context) {
    // meta is const, so this lookup cannot add a missing key. The key must be present, which route
    // checks before choosing this path.
    const Json& v = meta[PROTOCOL_VERSION_KEY];
    if (!v.is_string()) return error(id, -32602, "protocolVersion must be a string", 400);
    const auto& version = v.get_ref<const std::string&>();
    if (version != MODERN_VERSION) return error(id, -32022, "Unsupported protocol version", 400, version_refusal(version));
    if (!headers.protocol_version || *headers.protocol_version != version)
        return mismatch(id, "MCP-Protocol-Version header does not match the request's protocolVersion");
    if (!headers.method || *headers.method != method)
        return mismatch(id, "Mcp-Method header does not match the request's method");
    if (!meta.contains("io.modelcontextprotocol/clientCapabilities"))
        return error(id, -32602, "Missing io.modelcontextprotocol/clientCapabilities in _meta", 400);
    if (auto info = client_info(member(&meta, "io.modelcontextprotocol/clientInfo")); info && context.on_client)
        context.on_client(*info);
    if (method == "tools/list") return list_reply(id, true, context);
    if (method == "tools/call") {
        auto name = member(params, "name");
        if (!name || !name->is_string()) return error(id, -32602, "Missing tool name", 400);
        const auto& wanted = name->get_ref<const std::string&>();
        std::optional<std::string> given;
        // A missing header and one that cannot be decoded both leave given empty and end as a
        // mismatch.
        if (headers.name) given = decode_header_value(*headers.name);
        if (!given || *given != wanted) return mismatch(id, "Mcp-Name header does not match the tool name");
        return call(id, wanted, params, true, context);
    }
    if (method == "server/discover") {
        Json result = Json::object();
        result["supportedVersions"] = supported_versions();
        result["capabilities"] = capabilities();
        result["instructions"] = std::string(INSTRUCTIONS);
        return Reply{result_body(id, complete(cacheable(std::move(result)), context.version)), 200};
    }
    return error(id, -32601, "Method not found", 404);
}

Outcome route(std::string_view body, const McpHeaders& headers, const RouteContext& context) {
    const Json null_id;
    // The reader takes a NUL for the end of the text; whatever follows it would go unread.
    if (too_deep(body) || body.find('\0') != std::string_view::npos) return error(null_id, -32700, "Parse error", 400);
    // With exceptions turned off, a syntax error gives a discarded value, which has to be tested
    // before message is used.
    Json message = Json::parse(body.begin(), body.end(), nullptr, false);
    if (message.is_discarded()) return error(null_id, -32700, "Parse error", 400);
    if (message.is_array()) return error(null_id, -32600, "Batch requests are not supported", 400);
    if (!message.is_object()) return error(null_id, -32600, "Invalid request", 400);
    auto method = message.find("method");
    if (method == message.end() || !method->is_string()) {
        // A result or error without a method is the client's answer to something, so there is
        // nothing to reply to.
        if (message.contains("result") || message.contains("error")) return Accepted{};
        return error(null_id, -32600, "Invalid request", 400);
    }
    // params, meta, id and name point into message, so it has to stay alive and unmodified until
    // routing is done.
    const Json* params = member(&message, "params");
    if (params && !params->is_object()) params = nullptr;
    const Json* meta = member(params, "_meta");
    if (meta && !meta->is_object()) meta = nullptr;
    auto id = message.find("id");
    // Without an id the message is a notification: it is accepted and not acted on, whatever its
    // method.
    if (id == message.end()) return Accepted{};
    if (!id->is_number() && !id->is_string()) return error(null_id, -32600, "Invalid request id", 400);
    const auto& name = method->get_ref<const std::string&>();
    auto outcome = meta && meta->contains(PROTOCOL_VERSION_KEY) ? route_modern(*id, name, params, *meta, headers, context)
                                                                 : route_legacy(*id, name, params, headers, context);
    std::visit(
        [&body](auto& o) {
            // Replies and tool runs both carry the id as the client wrote it. The refusals above
            // return before this step and keep their null id.
            if constexpr (!std::is_same_v<std::decay_t<decltype(o)>, Accepted>) o.id_text = raw_id(body);
        },
        outcome);
    return outcome;
}

}  // namespace mcp::rpc
