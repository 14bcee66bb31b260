#pragma once
// JSON-RPC 2.0 and both generations of the MCP protocol: one request body in, one outcome out.
// Pure functions: no state, no input or output, no failure path.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "framework/json.hpp"
#include "mcp/inputs.hpp"

namespace mcp::rpc {

inline constexpr std::string_view MODERN_VERSION = "2026-07-28";
inline constexpr std::string_view LEGACY_VERSIONS[] = {"2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05"};
// Bodies nested deeper than this are refused as unparsable, so no recursive walk over a request
// can exhaust a worker's stack.
inline constexpr int MAX_DEPTH = 128;

struct McpHeaders {
    std::optional<std::string> protocol_version;  // MCP-Protocol-Version
    std::optional<std::string> method;            // Mcp-Method
    std::optional<std::string> name;              // Mcp-Name
};

struct ClientInfo {
    std::string name;
    std::string version;
};

// The result of tools/list written out once per list (list_result); without them it is written
// per request.
struct PreparedList {
    std::shared_ptr<const std::string> legacy;
    std::shared_ptr<const std::string> modern;
};

struct RouteContext {
    const framework::Json& listed;
    const inputs::Notes& notes;
    std::string version;
    std::function<void(ClientInfo)> on_client;
    PreparedList prepared = {};
};

// id_text is the request's id exactly as the client wrote it ("1e2" stays "1e2"), or empty when
// the body's own id stands (null before a valid id is known).
// result_text, when set, is the result already written out, and body holds no "result".
struct Reply {
    framework::Json body;
    unsigned status = 200;
    std::string id_text;
    std::shared_ptr<const std::string> result_text = nullptr;
};
struct Accepted {};
struct RunTool {
    std::string name;
    framework::Json id;
    framework::Json arguments;
    bool modern = false;
    std::string id_text;
};
using Outcome = std::variant<Reply, Accepted, RunTool>;

Outcome route(std::string_view body, const McpHeaders& headers, const RouteContext& context);
Outcome route_modern(const framework::Json& id, const std::string& method, const framework::Json* params,
                     const framework::Json& meta, const McpHeaders& headers, const RouteContext& context);
Outcome call(const framework::Json& id, const std::string& name, const framework::Json* params, bool modern,
             const RouteContext& context);

framework::Json complete(framework::Json result, const std::string& version);
framework::Json cacheable(framework::Json result);
Reply mismatch(const framework::Json& id, std::string_view which);

framework::Json result_body(const framework::Json& id, framework::Json result);
// The text of the tools/list result for a list, as either generation answers it.
std::string list_result(const framework::Json& listed, bool modern, const std::string& version);
PreparedList prepare_list(const framework::Json& listed, const std::string& version);
// The compact text of a result or error body, its id written as id_text when that is given.
std::string body_text(const framework::Json& body, std::string_view id_text);
// The whole reply's text, its prepared result spliced in when it has one.
std::string body_text(const Reply& reply);
framework::Json error_body(const framework::Json& id, int code, std::string_view message,
                           std::optional<framework::Json> data = std::nullopt);
framework::Json tool_error(std::string_view message);
framework::Json server_info(const std::string& version);
framework::Json capabilities();
framework::Json supported_versions();
std::optional<ClientInfo> client_info(const framework::Json* value);
std::optional<std::string> decode_header_value(std::string_view text);

extern const std::string_view INSTRUCTIONS;

}  // namespace mcp::rpc
