#pragma once
// One HTTP request of the MCP endpoint: the access checks, the request-shape checks, the hand-over
// to the protocol layer and the forming of the response.
#include <boost/beast/http.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/json.hpp"
#include "framework/runtime.hpp"
#include "mcp/rpc.hpp"
#include "mcp/shared.hpp"

namespace mcp::server {

namespace http = boost::beast::http;
using RequestHead = http::request_header<>;
using Response = http::response<http::string_body>;
// Completes when the client has gone away; races a running tool call.
using Gone = std::function<framework::awaitable<void>()>;

Response json_reply(unsigned status, const framework::Json& value);
// The same with the JSON already written out.
Response json_text_reply(unsigned status, std::string text);
Response refuse(http::status status, std::string_view text);
std::optional<std::string> header(const RequestHead& head, std::string_view name);
std::optional<Response> access_refusal(const RequestHead& head, std::uint16_t port, const std::string& token);
void note_client(Shared& shared, const rpc::ClientInfo& client);

// Everything that is decided by the head alone, in order: access, path, method, content type.
// Runs before any of the body is read, so an unauthorised sender cannot make the server read it.
std::optional<Response> screen(const Shared& shared, const RequestHead& head);

// The rest of the request once the whole body (at most the body limit) is in. None when the
// client went away while its tool call ran.
framework::awaitable<std::optional<Response>> answer(std::shared_ptr<Shared> shared, const RequestHead& head,
                                                     std::string body, Gone gone);

std::vector<ClientSeen> clients_of(const Shared& shared);
void set_tools(Shared& shared, const framework::Json& tools);

}  // namespace mcp::server
