/*
 * Follows single tool calls from run_tool through a WebviewHost to a scripted page and back, then
 * checks the pending-call table and the readiness signal on their own. The fixture's callback
 * records the events sent to the page and passes the id of an mcp:call to a replaceable script,
 * which answers, reloads the page or stays silent. Calls run on the runtime while the test thread
 * waits, so recorder and script sit behind mutexes. A script has to be set before the call that
 * should meet it, and a test that must not hit a time limit widens it first.
 */
#include <gtest/gtest.h>

#include <future>

#include "mcp/handle.hpp"
#include "mcp/host.hpp"
#include "mcp/runner.hpp"
#include "mcp_support.hpp"

namespace {

using namespace std::chrono_literals;
using framework::Json;
using mcp::server::run_tool;

// The format must contain "{}": without it find returns npos and replace throws.
std::string with_check(std::string_view format, const std::string& check) {
    std::string out(format);
    out.replace(out.find("{}"), 2, check);
    return out;
}

// The runner's own errors are JSON text inside the first content item, hence the second parse.
// That parse does not throw, so a plain answer such as "ok" gives an empty message.
std::string message_of(const Json& result) {
    if (!result.contains("content")) return "";
    auto inner = Json::parse(result["content"][0]["text"].get<std::string>(), nullptr, false);
    return inner.is_object() && inner.contains("error") ? inner["error"]["message"].get<std::string>() : "";
}

// The text is pasted in unescaped, so it must hold no quotes or backslashes.
Json answer(const std::string& text) {
    return Json::parse(R"({"content":[{"type":"text","text":")" + text + R"("}]})");
}

// The runtime comes first because the host takes its executor; reverse destruction then keeps it
// until the other members are gone.
struct Runner : ::testing::Test {
    framework::Runtime rt{4, 1};
    mcp_test::Recorder recorder;
    std::mutex script_lock;
    std::function<void(std::uint64_t id)> on_call = [](std::uint64_t) {};
    std::shared_ptr<mcp::WebviewHost> host;
    std::shared_ptr<mcp::server::Shared> shared = std::make_shared<mcp::server::Shared>();

    Runner() {
        host = std::make_shared<mcp::WebviewHost>(rt.executor(), [this](const std::string& e, const Json& p) -> framework::Result<void> {
            std::function<void(std::uint64_t)> script;
            {
                std::lock_guard lock(recorder.mutex);
                // A failed hand-over returns before recording, so it leaves no event behind.
                if (recorder.fail) return framework::fail("the page is gone");
                recorder.events.push_back({e, p});
            }
            {
                // The script is copied out and run with no lock held, so it may raise another
                // event through this callback without deadlocking.
                std::lock_guard lock(script_lock);
                script = on_call;
            }
            if (e == "mcp:call") script(p["id"].get<std::uint64_t>());
            return {};
        });
        shared->host = host;
        // The readiness wait ends well before the deadline, so the two limits can be told apart.
        shared->limits.ready_wait = 300ms;
        shared->limits.deadline = 800ms;
        // The tools cover three cases: read-only, writing with its own check text, and no
        // annotations, which the reload test expects to be treated as writing with a default check
        // text.
        mcp::server::set_tools(*shared, Json::parse(R"([
          {"name":"read","annotations":{"readOnlyHint":true},"x-korvane":{}},
          {"name":"write","annotations":{"readOnlyHint":false},"x-korvane":{"check":"Faturalar’da"}},
          {"name":"plain"}])"));
        host->set_ready(true);
    }
    void script(std::function<void(std::uint64_t)> fn) {
        std::lock_guard lock(script_lock);
        on_call = std::move(fn);
    }
    // The handler holds the timer; without that the timer would be destroyed on return and its
    // wait cut short.
    void later(std::chrono::milliseconds delay, std::function<void()> fn) {
        auto timer = std::make_shared<boost::asio::steady_timer>(rt.io(), delay);
        timer->async_wait([timer, fn = std::move(fn)](boost::system::error_code) { fn(); });
    }
    Json call(const std::string& name, Json arguments = Json::object()) {
        return mcp_test::run(rt, run_tool(shared, name, std::move(arguments)));
    }
    // Returns at once, so several calls can overlap; call() blocks until its result is there.
    std::future<Json> start(const std::string& name) {
        return boost::asio::co_spawn(rt.io(), run_tool(shared, name, Json::object()), boost::asio::use_future);
    }
    // An mcp:call carries its id in an object and an mcp:cancel is the bare id; both become plain
    // numbers that can be compared.
    std::vector<std::uint64_t> ids(const std::string& event) {
        std::vector<std::uint64_t> out;
        for (const auto& e : recorder.named(event))
            out.push_back(e.event == "mcp:call" ? e.payload["id"].get<std::uint64_t>() : e.payload.get<std::uint64_t>());
        return out;
    }
};

TEST_F(Runner, AnAnswerIsPassedOnUnchanged) {
    shared->limits.deadline = 10s;
    script([this](std::uint64_t id) { later(20ms, [this, id] { mcp::respond(*host, id, answer("ok")); }); });
    // The keys are out of alphabetical order on purpose: a sorted copy would fail the dump
    // comparison below.
    auto result = call("write", Json::parse(R"({"b":1,"a":2})"));
    EXPECT_EQ(framework::dump(result), framework::dump(answer("ok")));
    auto calls = recorder.named("mcp:call");
    ASSERT_EQ(calls.size(), 1u);
    std::vector<std::string> keys;
    for (auto& [k, v] : calls[0].payload.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "arguments"}));
    EXPECT_EQ(framework::dump(calls[0].payload["arguments"]), R"({"b":1,"a":2})");
    EXPECT_TRUE(ids("mcp:cancel").empty());
    EXPECT_EQ(shared->in_flight.load(), 0u);
    EXPECT_EQ(host->pending().size(), 0u);
}

TEST_F(Runner, TheNinthCallIsBusyAtOnceAndAFreedSlotIsUsedAgain) {
    shared->limits.deadline = 5s;
    std::vector<std::future<Json>> running;
    // With the default script nothing answers, so these eight calls keep their slots and the next
    // one is refused.
    for (int i = 0; i < 8; ++i) running.push_back(start("read"));
    while (host->pending().size() < 8) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(message_of(call("read")), mcp::server::BUSY);
    auto first = ids("mcp:call").front();
    // The slot is given back on a runtime thread after respond returns, so the count has to be
    // polled until it drops from 8 to 7.
    mcp::respond(*host, first, answer("one"));
    while (shared->in_flight.load() > 7) std::this_thread::sleep_for(1ms);
    // This answers inside the event callback, before dispatch has returned, so the pending entry
    // must exist before the event goes out.
    script([this](std::uint64_t id) { mcp::respond(*host, id, answer("next")); });
    EXPECT_EQ(framework::dump(call("read")), framework::dump(answer("next")));
    for (auto id : ids("mcp:call")) mcp::respond(*host, id, answer("rest"));
    for (auto& f : running) f.get();
    EXPECT_EQ(shared->in_flight.load(), 0u);
}

TEST_F(Runner, NotReadyInTimeUsesNoCallId) {
    host->set_ready(false);
    // The counter lives outside the fixture and other tests advance it, so it is compared with its
    // earlier value.
    auto before = mcp::server::NEXT_CALL_ID.load();
    EXPECT_EQ(message_of(call("write")), mcp::server::NOT_READY);
    EXPECT_TRUE(recorder.named("mcp:call").empty());
    EXPECT_EQ(mcp::server::NEXT_CALL_ID.load(), before);
    EXPECT_EQ(shared->in_flight.load(), 0u);
}

TEST_F(Runner, ACallWaitsForReadinessAndProceedsWhenItComes) {
    shared->limits.ready_wait = 5s;
    host->set_ready(false);
    script([this](std::uint64_t id) { mcp::respond(*host, id, answer("late")); });
    later(100ms, [this] { host->set_ready(true); });
    EXPECT_EQ(framework::dump(call("write")), framework::dump(answer("late")));
}

TEST_F(Runner, AReloadRetriesAReadOnlyToolWithTheNextId) {
    shared->limits.ready_wait = 5s;
    shared->limits.deadline = 10s;
    int seen = 0;
    // Capturing seen by reference works because call() blocks until both script runs are over.
    script([&, this](std::uint64_t id) {
        if (seen++ == 0) {
            later(20ms, [this] { host->page_loading(); });
            later(60ms, [this] { host->set_ready(true); });  // the reloaded page starts again
        } else {
            later(20ms, [this, id] { mcp::respond(*host, id, answer("again")); });
        }
    });
    EXPECT_EQ(framework::dump(call("read")), framework::dump(answer("again")));
}

TEST_F(Runner, AReloadThenNoReadinessGivesTheNothingChangedText) {
    // The reload ends the wait and lowers readiness. Nothing raises it again, so the retry runs
    // out of its 300 ms before a second id is sent.
    script([this](std::uint64_t) { later(20ms, [this] { host->page_loading(); }); });
    EXPECT_EQ(message_of(call("read")), mcp::server::NO_ANSWER_SAFE);
    EXPECT_EQ(ids("mcp:call").size(), 1u);
    EXPECT_TRUE(ids("mcp:cancel").empty());
}

TEST_F(Runner, AReloadOfAWritingToolIsNotRetried) {
    struct Case {
        const char* tool;
        std::string check;
    } cases[] = {{"write", "Faturalar’da"}, {"plain", "Korvane’de"}};
    for (const auto& c : cases) {
        recorder.events.clear();
        // The previous case's reload left the host not ready.
        host->set_ready(true);
        script([this](std::uint64_t) { later(20ms, [this] { host->page_loading(); }); });
        EXPECT_EQ(message_of(call(c.tool)), with_check(mcp::server::RELOADED_CHECK, c.check));
        EXPECT_EQ(ids("mcp:call").size(), 1u);
    }
}

TEST_F(Runner, TheDeadlineCancelsTheCall) {
    struct Case {
        const char* tool;
        std::string message;
    } cases[] = {{"write", with_check(mcp::server::NO_ANSWER_CHECK, "Faturalar’da")},
                 {"read", std::string(mcp::server::NO_ANSWER_SAFE)}};
    for (const auto& c : cases) {
        recorder.events.clear();
        EXPECT_EQ(message_of(call(c.tool)), c.message);
        EXPECT_EQ(ids("mcp:cancel"), ids("mcp:call"));
        EXPECT_EQ(host->pending().size(), 0u);
    }
}

TEST_F(Runner, TheDeadlineCoversTheWholeCall) {
    // The first call is lost at 200 ms, the retry goes out at about 300 ms and stays unanswered,
    // and the deadline counted from the start ends it at 1500 ms.
    shared->limits.deadline = 1500ms;
    shared->limits.ready_wait = 10s;
    int seen = 0;
    script([&, this](std::uint64_t) {
        if (seen++ == 0) {
            later(200ms, [this] { host->page_loading(); });
            later(300ms, [this] { host->set_ready(true); });
        }
    });
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(message_of(call("read")), mcp::server::NO_ANSWER_SAFE);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    auto calls = ids("mcp:call");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], calls[0] + 1);
    // The reload already ended the first call, so the cancel names the retry alone.
    EXPECT_EQ(ids("mcp:cancel"), std::vector<std::uint64_t>{calls[1]});
}

TEST_F(Runner, AFailedHandOverIsNotRetried) {
    recorder.fail = true;
    EXPECT_EQ(message_of(call("read")), mcp::server::NOT_HANDED_OVER);
    EXPECT_EQ(host->pending().size(), 0u);
}

TEST_F(Runner, CallIdsKeepRising) {
    shared->limits.deadline = 10s;
    script([this](std::uint64_t id) { mcp::respond(*host, id, answer("x")); });
    call("read");
    call("read");
    auto seen = ids("mcp:call");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], seen[0] + 1);
}

TEST(McpPending, AnswersReachOnlyWaitingCalls) {
    framework::Runtime rt{2, 1};
    mcp::server::Pending pending;
    EXPECT_FALSE(pending.resolve(99, Json(1)));  // never dispatched
    auto first = pending.add(1, rt.executor());
    // Adding an id again closes the earlier waiter, and the answer goes to the newer one.
    auto replacement = pending.add(1, rt.executor());
    EXPECT_TRUE(first.closed());
    EXPECT_TRUE(pending.resolve(1, Json("a")));
    EXPECT_FALSE(pending.resolve(1, Json("b")));
    EXPECT_EQ(mcp_test::run(rt, replacement.wait()), Json("a"));
    {
        auto dropped = pending.add(2, rt.executor());
    }
    EXPECT_FALSE(pending.resolve(2, Json("late")));  // the runner gave up on it
    auto a = pending.add(3, rt.executor()), b = pending.add(4, rt.executor());
    pending.clear();
    EXPECT_TRUE(a.closed());
    EXPECT_TRUE(b.closed());
    EXPECT_EQ(pending.size(), 0u);
}

TEST(McpHost, ReadinessCancelAndPageLoad) {
    framework::Runtime rt{2, 1};
    mcp_test::Recorder recorder;
    mcp::WebviewHost host(rt.executor(), [&](const std::string& e, const Json& p) -> framework::Result<void> {
        std::lock_guard lock(recorder.mutex);
        recorder.events.push_back({e, p});
        return {};
    });
    EXPECT_FALSE(mcp_test::run(rt, mcp::server::host_ready(host.ready(), 50ms)));
    host.set_ready(true);
    // A host that is already ready passes even with no time to wait.
    EXPECT_TRUE(mcp_test::run(rt, mcp::server::host_ready(host.ready(), 0ms)));
    host.cancel(12);
    auto cancels = recorder.named("mcp:cancel");
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_EQ(framework::dump(cancels[0].payload), "12");
    // Page loading must both close this waiting call and lower readiness.
    auto waiting = host.dispatch({5, "t", Json::object()}, rt.executor());
    host.page_loading();
    EXPECT_TRUE(waiting.closed());
    EXPECT_FALSE(mcp_test::run(rt, mcp::server::host_ready(host.ready(), 0ms)));
}

}  // namespace
