// Binds the HTTP facility's operations to the framework's command table.
#include <mutex>

#include "framework/http.hpp"

namespace framework::http {
namespace {

// Holds the client behind all the operations and creates it on first use, because its options come
// from the app's context, which is available only when a command arrives.
struct Engine {
    std::once_flag made;
    std::shared_ptr<Client> client;

    Client& get(const AppHandle& app) {
        // Two first commands on different threads must not build two clients. One passed in at
        // registration is kept.
        std::call_once(made, [&] {
            if (!client) client = std::make_shared<Client>(options_from(app.context()));
        });
        return *client;
    }
};

}  // namespace

void register_commands(const std::function<void(std::string, FacilityCommand)>& add, std::shared_ptr<Client> client) {
    // Shared by every handler, so an id returned by fetch is known to the other operations.
    auto engine = std::make_shared<Engine>();
    engine->client = std::move(client);
    for (const char* op : {"fetch", "fetch_send", "fetch_read_body", "fetch_cancel", "fetch_cancel_body"}) {
        std::string name = std::string("http/") + op;
        add(name, [engine, op = std::string(op), name](const AppHandle& app, Invocation call) {
            if (!call.is_json()) {
                call.reject(invalid_argument(name, "args", "expected JSON arguments"));
                return;
            }
            // Each function copies the invocation, which keeps it open until a late answer
            // arrives.
            Reply reply{
                [call](const Json& value) { call.resolve(value); },
                [call](Bytes bytes) { call.resolve_bytes(std::move(bytes)); },
                [call](std::string message) { call.reject(std::move(message)); },
            };
            handle_command(engine->get(app), op, call.json(), std::move(reply));
        });
    }
}

}  // namespace framework::http
