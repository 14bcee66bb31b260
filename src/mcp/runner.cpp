/*
 * Carries one tool call from slot to answer. A call first takes a slot, then waits for the host,
 * dispatches and waits for the result, all against one deadline. Two guards undo this on every
 * exit, exceptions included: one returns the slot, the other cancels a call still unanswered. Only
 * a read-only tool gets a second attempt, since repeating any other could apply its change twice.
 */
#include "mcp/runner.hpp"

#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>
#include <optional>

#include "mcp/rpc.hpp"

namespace mcp::server {
namespace {

using framework::Json;
using Clock = std::chrono::steady_clock;

struct SlotGuard {
    Shared& shared;
    ~SlotGuard() { shared.in_flight.fetch_sub(1); }
};

// Holds the id of a dispatched call that has no answer yet; however the run ends, that call is
// cancelled so the web UI stops working on it.
struct CancelGuard {
    ToolHost& host;
    // Set only while a dispatched call is unanswered; fire() empties it, so the destructor cannot
    // cancel the same call again.
    std::optional<std::uint64_t> id;
    void fire() {
        if (id) host.cancel(*id);
        id.reset();
    }
    ~CancelGuard() { fire(); }
};

// The format must contain "{}": without it find gives npos and replace throws.
std::string with_check(std::string_view format, const std::string& check) {
    std::string out(format);
    out.replace(out.find("{}"), 2, check);
    return out;
}

framework::awaitable<void> throw_if_dropped() {
    auto state = co_await framework::asio::this_coro::cancellation_state;
    if (state.cancelled() != framework::asio::cancellation_type::none)
        throw boost::system::system_error(framework::asio::error::operation_aborted);
}

// Zero once the deadline has passed, so no wait gets a negative duration.
Clock::duration left_until(Clock::time_point deadline) {
    auto now = Clock::now();
    return now >= deadline ? Clock::duration::zero() : deadline - now;
}

}  // namespace

framework::awaitable<Json> run_tool(std::shared_ptr<Shared> s, std::string name, Json arguments) {
    // fetch_add returns the count before this call: with 8 slots, 0 to 7 pass, and a ninth call
    // sees 8 and takes its own increment back.
    if (s->in_flight.fetch_add(1) >= s->limits.slots) {
        s->in_flight.fetch_sub(1);
        co_return rpc::tool_error(BUSY);
    }
    SlotGuard slot{*s};

    bool read_only = false;
    std::string check(DEFAULT_CHECK);
    if (auto tools = s->tools_snapshot()) {
        if (auto it = tools->notes.find(name); it != tools->notes.end()) {
            read_only = it->second.read_only;
            if (it->second.check) check = *it->second.check;
        }
    }

    // Not inside the dispatch expression: g++ 12 destroys a temporary of a co_await expression twice.
    auto waiter = co_await framework::asio::this_coro::executor;
    // Set once, outside the loop: with 120 s in all and 110 s used, a second attempt waits at most
    // 10 s for readiness, not 20.
    auto deadline = Clock::now() + s->limits.deadline;
    auto gate = s->host->ready();
    CancelGuard pending{*s->host, std::nullopt};
    std::string failure;
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto wait = std::min(left_until(deadline), s->limits.ready_wait);
        bool ready = co_await host_ready(gate, wait);
        co_await throw_if_dropped();
        if (!ready) {
            // A second attempt implies a read-only tool, so the harmless-retry text holds there.
            failure = attempt == 0 ? NOT_READY : NO_ANSWER_SAFE;
            break;
        }
        auto id = NEXT_CALL_ID.fetch_add(1);
        auto receiver = s->host->dispatch(ToolCall{id, name, arguments}, waiter);
        if (receiver.closed()) {
            failure = NOT_HANDED_OVER;
            break;
        }
        pending.id = id;
        bool timed_out = false;
        auto value = co_await receiver.wait_for(left_until(deadline), &timed_out);
        co_await throw_if_dropped();
        if (value) {
            pending.id.reset();
            co_return std::move(*value);
        }
        // No value and no timeout: the call ended unanswered, so there is nothing left to cancel.
        if (!timed_out) {
            pending.id.reset();
            if (read_only && attempt == 0) continue;
            failure = read_only ? std::string(NO_ANSWER_SAFE) : with_check(RELOADED_CHECK, check);
            break;
        }
        // After a timeout the id stays in pending, so fire() below cancels the call.
        failure = read_only ? std::string(NO_ANSWER_SAFE) : with_check(NO_ANSWER_CHECK, check);
        break;
    }
    pending.fire();
    co_return rpc::tool_error(failure);
}

}  // namespace mcp::server
