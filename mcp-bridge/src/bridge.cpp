/*
 * Carries one JSON-RPC message from the client to the main program's HTTP endpoint and returns the
 * line to write back, if there is one. forward() enters each request in the flights table under
 * its id, lets deliver() make the attempts through send(), then removes the entry and checks the
 * reply. A cancellation arriving on another thread marks the entry and cuts its socket, which ends
 * a blocked exchange. flights_mutex guards that table and version_mutex the negotiated version;
 * neither is held during network traffic.
 */
#include "bridge.hpp"

#include "discovery.hpp"

#include <sys/socket.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace bridge {
namespace {

constexpr const char* meta_version_key = "io.modelcontextprotocol/protocolVersion";

// A member of an object, or nothing when the value is no object or lacks the member.
const Json* member(const Json& value, const char* name) {
    if (!value.is_object()) return nullptr;
    auto found = value.find(name);
    return found == value.end() ? nullptr : &*found;
}

// A member of the wrong type counts as absent. The pointer reaches into value and lives no longer
// than it does.
const Json* string_member(const Json& value, const char* name) {
    const Json* found = member(value, name);
    return found && found->is_string() ? found : nullptr;
}

// Shutdown acts on the connection itself and wakes a thread blocked on the original descriptor;
// close alone would merely drop this duplicate.
void cut(int stream) {
    ::shutdown(stream, SHUT_RDWR);
    ::close(stream);
}

// A version in the message's own _meta wins over the negotiated one. The method and name headers
// are added only in that first case.
Headers extra_headers(const Json& message, const std::optional<std::string>& negotiated) {
    Headers headers;
    const Json* params = member(message, "params");
    const Json* meta = params ? member(*params, "_meta") : nullptr;
    const Json* meta_version = meta ? string_member(*meta, meta_version_key) : nullptr;
    if (meta_version) {
        headers.emplace_back("MCP-Protocol-Version", header_safe(meta_version->get_ref<const std::string&>()));
    } else if (negotiated) {
        headers.emplace_back("MCP-Protocol-Version", header_safe(*negotiated));
    }
    if (meta_version) {
        if (const Json* method = string_member(message, "method")) {
            headers.emplace_back("Mcp-Method", header_safe(method->get_ref<const std::string&>()));
        }
        if (const Json* name = params ? string_member(*params, "name") : nullptr) {
            headers.emplace_back("Mcp-Name", header_safe(name->get_ref<const std::string&>()));
        } else if (const Json* uri = params ? string_member(*params, "uri") : nullptr) {
            headers.emplace_back("Mcp-Name", header_safe(uri->get_ref<const std::string&>()));
        }
    }
    return headers;
}

}  // namespace

Json error_reply(const Json& id, const std::string& message) {
    return Json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", -32603}, {"message", message}}}};
}

// An id without an entry counts as not cancelled.
bool Bridge::is_cancelled(const std::string& key) {
    std::lock_guard lock(flights_mutex);
    auto found = flights.find(key);
    return found != flights.end() && found->second.cancelled;
}

Outcome Bridge::send(const Headers& extra, const std::string& body, const std::string& key, const Endpoint& endpoint) {
    ExchangeHooks hooks;
    // The hooks hold key by reference, so they must not outlive this call.
    hooks.registered = [this, &key](int socket) {
        // The table owns a descriptor of its own, so a later cut cannot hit a number that the HTTP
        // code has closed and the system has reused.
        int duplicate = ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
        if (duplicate < 0) return;  // this attempt simply cannot be cut short
        std::lock_guard lock(flights_mutex);
        auto found = flights.find(key);
        if (found == flights.end()) {
            ::close(duplicate);
        } else if (found->second.cancelled) {
            // The cancellation came before this socket existed, so the new connection is cut at
            // once.
            cut(duplicate);
        } else {
            if (found->second.stream >= 0) ::close(found->second.stream);
            found->second.stream = duplicate;
        }
    };
    hooks.released = [this, &key] {
        std::lock_guard lock(flights_mutex);
        auto found = flights.find(key);
        // After a cancellation stream is already -1, which prevents a second close.
        if (found != flights.end() && found->second.stream >= 0) {
            ::close(found->second.stream);
            found->second.stream = -1;
        }
    };
    return exchange(endpoint, extra, body, timing.http, hooks);
}

std::optional<Json> Bridge::forward(const Json& message) {
    std::optional<std::string> negotiated;
    {
        // Copied under the lock, so the lock is free again before the exchange.
        std::lock_guard lock(version_mutex);
        negotiated = negotiated_version;
    }
    Headers extra = extra_headers(message, negotiated);
    const Json* id = member(message, "id");
    const Json* method = member(message, "method");

    // A request has both id and method; a message lacking either is a notification or an answer
    // and gets no reply line.
    if (!(id && method)) {
        if (method && method->is_string() && method->get_ref<const std::string&>() == "notifications/cancelled") {
            const Json* params = member(message, "params");
            const Json* request_id = params ? member(*params, "requestId") : nullptr;
            if (!request_id) return std::nullopt;
            std::lock_guard lock(flights_mutex);
            // Both sides build the key with compact(), so the number 1 and the string "1" remain
            // different requests.
            auto found = flights.find(compact(*request_id));
            if (found != flights.end()) {
                // The flag outlasts the cut socket: it stops further attempts in deliver() and
                // suppresses the reply in forward().
                found->second.cancelled = true;
                if (found->second.stream >= 0) cut(found->second.stream);
                found->second.stream = -1;
            }
            return std::nullopt;
        }
        // Notifications and the client's answers are passed on once, silently, and never start
        // the main program.
        StateRead read = state();
        if (read.endpoint) exchange(*read.endpoint, extra, compact(message), timing.http);
        return std::nullopt;
    }

    std::string key = compact(*id);
    {
        std::lock_guard lock(flights_mutex);
        auto found = flights.find(key);
        // If the client reuses an id, the old entry's descriptor must be closed before the entry
        // is overwritten, or it would leak.
        if (found != flights.end() && found->second.stream >= 0) ::close(found->second.stream);
        flights[key] = Flight{};
    }
    std::string body = compact(message);
    // The error text for an already cancelled request is a placeholder; the block below returns
    // nothing for it.
    Delivery delivery = is_cancelled(key) ? Delivery{DeliveryError{unreachable_text}} : deliver(extra, body, key);
    {
        std::lock_guard lock(flights_mutex);
        auto found = flights.find(key);
        if (found != flights.end()) {
            // Read before erase, which invalidates found. A cancelled request stays unanswered
            // even if its reply arrived in time.
            bool cancelled = found->second.cancelled;
            if (found->second.stream >= 0) ::close(found->second.stream);
            flights.erase(found);
            if (cancelled) return std::nullopt;
        }
    }

    if (auto* failure = std::get_if<DeliveryError>(&delivery)) return error_reply(*id, failure->text);
    const Reply& reply = std::get<Reply>(delivery);
    std::optional<Json> parsed = parse_json(reply.body);
    // An HTML error page with status 502, for instance, does not parse as JSON, so the client gets
    // an error reply naming 502.
    if (!parsed || !parsed->is_object() || (!parsed->contains("result") && !parsed->contains("error"))) {
        return error_reply(*id, "Korvane beklenmeyen bir yanıt verdi (HTTP " + std::to_string(reply.status) + ").");
    }
    Json& answer = *parsed;
    // The version from this answer goes into the headers of later messages that carry none of
    // their own.
    if (method->is_string() && method->get_ref<const std::string&>() == "initialize") {
        const Json* result = member(answer, "result");
        if (const Json* version = result ? string_member(*result, "protocolVersion") : nullptr) {
            std::lock_guard lock(version_mutex);
            negotiated_version = version->get<std::string>();
        }
    }
    // Without an id the client could not match the answer to its request.
    const Json* answer_id = member(answer, "id");
    if (!answer_id || answer_id->is_null()) answer["id"] = *id;
    return answer;
}

std::shared_ptr<Bridge> new_bridge() {
    auto bridge = std::make_shared<Bridge>();
    bridge->state_dir = state_dir_from([](const char* name) { return std::getenv(name); });
    char self[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", self, sizeof self);
    std::optional<std::filesystem::path> korvane;
    // readlink adds no terminating null and cuts long paths silently, so a result that fills the
    // whole buffer is treated as unusable.
    if (length > 0 && static_cast<std::size_t>(length) < sizeof self) {
        korvane = installed_korvane(std::string(self, static_cast<std::size_t>(length)));
    }
    bridge->launcher = install_launcher(korvane);
    return bridge;
}

}  // namespace bridge
