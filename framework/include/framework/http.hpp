#pragma once
// The HTTP client facility of the page: libcurl underneath, no cookie engine (request headers go out
// exactly as given, every Set-Cookie of a reply comes back on its own, in order), redirects not
// followed, certificate checks on, and a URL scope checked before anything is sent.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app.hpp"
#include "framework/context.hpp"
#include "framework/json.hpp"
#include "framework/result.hpp"

namespace framework::http {

struct Header {
    std::string name;
    std::string value;
};

struct Request {
    std::string url;
    std::string method = "GET";
    std::vector<Header> headers;
    std::string body;
    // Neither the facility's users nor the servers set a limit; a dead connection must still not
    // hold the one portal queue for ever.
    std::chrono::milliseconds connect_timeout{15'000};
    std::chrono::milliseconds stall_timeout{60'000};  // no byte received for this long
};

struct ResponseMeta {
    int status = 0;
    std::string status_text;
    std::string url;
    std::vector<Header> headers;  // in arrival order, names as the server wrote them
};

// The next piece of a body; `end` with no data once the body is complete.
struct BodyChunk {
    Bytes data;
    bool end = false;
};

struct ClientOptions {
    // Scope H: allow patterns ("https://host/*": a trailing '*' matches any rest, no '*' an exact
    // URL), matched against the parsed and normalised URL.
    Scope scope;
    // Test builds only: lets plain http to 127.0.0.1 / [::1] through when an allow pattern names it.
    bool allow_loopback_http = false;
    // The one origin whose TLS server still needs legacy renegotiation ("https://host[:port]").
    std::string legacy_renegotiation_origin;
    // A CA bundle to trust instead of the system's (tests); empty: the system's.
    std::string ca_file;
};

// Scope H and the portal origin of the application context, the build's CA bundle (empty as shipped);
// never the loopback switch.
ClientOptions options_from(const Context& context);

// The form that is matched and sent: the permission table's normalised URL without its fragment.
// Fails for anything that is not an absolute http(s) URL, and for a path that hides a separator
// behind percent-encoding (a server would decode it after the scope was checked).
Result<std::string> normalize_url(std::string_view url);
// "scheme://host[:port]" of a normalised URL.
std::string origin_of(std::string_view normalized_url);
// HTTPS inside the scope (plain http only to loopback, and only with the test switch).
bool in_scope(const ClientOptions& options, std::string_view url);
// True only for URLs of the one origin allowed legacy TLS renegotiation.
bool allows_legacy_renegotiation(const ClientOptions& options, std::string_view normalized_url);

using RequestId = std::uint64_t;

// One engine per application; libcurl runs on a thread of its own. Callbacks are called on that
// thread, each exactly once.
class Client {
public:
    explicit Client(ClientOptions options);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Checks the request and keeps it; nothing is sent before send().
    Result<RequestId> fetch(Request request);
    // Sends it; answers with the reply's status line and headers.
    void send(RequestId id, std::function<void(Result<ResponseMeta>)> done);
    // The next chunk of the body (waits for data); fails when the transfer failed.
    void read_body(RequestId id, std::function<void(Result<BodyChunk>)> done);
    // Stops the request wherever it is; waiting callbacks fail with "cancelled".
    void cancel(RequestId id);
    // Drops the rest of a body that is no longer wanted.
    void cancel_body(RequestId id);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// What a command answers with; the application passes Invocation's three answers.
struct Reply {
    std::function<void(const Json&)> json;
    std::function<void(Bytes)> bytes;
    std::function<void(std::string)> error;
};

// Decodes the arguments of one facility operation ("fetch", "fetch_send", "fetch_read_body",
// "fetch_cancel", "fetch_cancel_body") with explicit type checks and runs it.
void handle_command(Client& client, std::string_view op, const Json& args, Reply reply);

// Registers "http/fetch" … "http/fetch_cancel_body". The engine is made from the application
// context at the first call, unless one is given.
void register_commands(const std::function<void(std::string, FacilityCommand)>& add,
                       std::shared_ptr<Client> client = nullptr);

}  // namespace framework::http
