/*
 * Hands tool calls to the web page as events and matches the answers to their callers by id.
 * dispatch enters the call in Pending and then emits it; respond later looks up the id and sends
 * the value to the waiting receiver. A cancel, a failed emit or a page load removes the entry
 * instead, which closes the channel.
 */
#include "mcp/host.hpp"

#include "framework/log.hpp"

namespace mcp::server {

framework::Json call_json(const ToolCall& call) {
    framework::Json j = framework::Json::object();
    j["id"] = call.id;
    j["name"] = call.name;
    j["arguments"] = call.arguments;
    return j;
}

framework::awaitable<bool> host_ready(HostGate gate, std::chrono::steady_clock::duration limit) {
    if (gate.flag.get()) co_return true;
    co_return co_await gate.flag.wait_until([](const bool& v) { return v; }, limit);
}

ResultReceiver Pending::add(std::uint64_t id, framework::asio::any_io_executor waiter) {
    auto [sender, receiver] = framework::OneShot<framework::Json>::make(std::move(waiter));
    auto alive = std::make_shared<const bool>(true);
    // Declared outside the locked block, so a former entry with the same id is destroyed only
    // after the mutex is free.
    Entry replaced;
    {
        std::lock_guard lock(mutex_);
        auto& slot = senders_[id];
        replaced = std::move(slot);
        slot = Entry{std::move(sender), alive};
    }
    return ResultReceiver(std::move(receiver), std::move(alive));
}

void Pending::remove(std::uint64_t id) {
    // Declared before the guard and so destroyed after it: the sender closes its channel with the
    // mutex already released.
    Entry dropped;
    std::lock_guard lock(mutex_);
    auto it = senders_.find(id);
    if (it == senders_.end()) return;
    dropped = std::move(it->second);
    senders_.erase(it);
}

bool Pending::resolve(std::uint64_t id, framework::Json value) {
    std::lock_guard lock(mutex_);
    auto it = senders_.find(id);
    if (it == senders_.end()) return false;
    auto entry = std::move(it->second);
    senders_.erase(it);
    // The entry is gone by now, so a second answer for the id also returns false.
    if (entry.receiver.expired()) return false;
    return entry.sender.send(std::move(value));
}

void Pending::clear() {
    std::unordered_map<std::uint64_t, Entry> dropped;
    std::lock_guard lock(mutex_);
    dropped.swap(senders_);
}

std::size_t Pending::size() const {
    std::lock_guard lock(mutex_);
    return senders_.size();
}

}  // namespace mcp::server

namespace mcp {

WebviewHost::WebviewHost(framework::asio::any_io_executor ex, Emitter emit)
    : emit_(std::move(emit)), ready_(ex, false) {}

server::ResultReceiver WebviewHost::dispatch(server::ToolCall call, framework::asio::any_io_executor waiter) {
    // Inserted before the emit, so an answer can never arrive ahead of its entry.
    auto receiver = pending_.add(call.id, std::move(waiter));
    auto emitted = emit_ ? emit_("mcp:call", server::call_json(call)) : framework::Result<void>(framework::fail("no emitter"));
    if (!emitted) {
        framework::log::error("mcp", "MCP: could not hand call " + std::to_string(call.id) +
                                         " to the webview: " + emitted.error());
        // Closes the channel, so the receiver returned below ends its wait at once instead of
        // running into a time limit.
        pending_.remove(call.id);
    }
    return receiver;
}

void WebviewHost::cancel(std::uint64_t id) {
    // Removed before the event goes out, so a late answer is dropped even if the emit fails.
    pending_.remove(id);
    if (emit_) (void)emit_("mcp:cancel", framework::Json(id));
}

server::HostGate WebviewHost::ready() { return {ready_}; }

void WebviewHost::set_ready(bool ready) { ready_.set(ready); }

void WebviewHost::page_loading() {
    // Lowered before the table is cleared; in the other order a new call could still see the flag
    // raised and be handed to the page that is gone.
    set_ready(false);
    pending_.clear();
}

void respond(WebviewHost& host, std::uint64_t id, framework::Json result) {
    (void)host.pending().resolve(id, std::move(result));
}

}  // namespace mcp
