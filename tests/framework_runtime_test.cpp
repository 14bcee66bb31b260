/*
 * Exercises the coroutine runtime from an ordinary test thread: one-shot channels, a watched flag
 * and work handed to blocking. The small coroutines hold the awaiting code because a test body
 * cannot use co_await itself; run spawns one on the runtime's io context and blocks on a future
 * until it ends. Every test declares its Runtime first, so channels and flags built on its
 * executor are destroyed before it.
 */
#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <string>
#include <variant>

#include <boost/asio/use_future.hpp>

#include "framework/runtime.hpp"

namespace {

using namespace std::chrono_literals;
using framework::awaitable;
using framework::OneShot;
using framework::Runtime;
using framework::Watch;

// Runs a task on the runtime and waits for its result on the test thread.
template <class T>
T run(Runtime& rt, awaitable<T> task) {
    // get rethrows an exception that escapes the task, so a failing coroutine fails the test.
    return framework::asio::co_spawn(rt.io(), std::move(task), framework::asio::use_future).get();
}

// Taking the receiver by value keeps it in the coroutine frame while the wait is suspended.
awaitable<std::optional<int>> receive(OneShot<int>::Receiver rx) { co_return co_await rx.wait(); }

TEST(RuntimeTest, OneShotDeliversOrReportsTheClosedSender) {
    Runtime rt;
    {
        auto [tx, rx] = OneShot<int>::make(rt.executor());
        EXPECT_TRUE(tx.send(7));
        // The channel takes one value: the second send reports false and the receiver still gets
        // 7.
        EXPECT_FALSE(tx.send(8));
        EXPECT_EQ(run(rt, receive(std::move(rx))), std::optional<int>(7));
    }
    {
        auto [tx, rx] = OneShot<int>::make(rt.executor());
        { auto dropped = std::move(tx); }
        EXPECT_EQ(run(rt, receive(std::move(rx))), std::nullopt);
    }
}

using Carried = std::variant<std::string, int>;

awaitable<std::pair<std::optional<Carried>, bool>> wait_briefly(OneShot<Carried>::Receiver rx) {
    bool timed_out = false;
    auto value = co_await rx.wait_for(20ms, &timed_out);
    co_return std::pair{value, timed_out};
}

TEST(RuntimeTest, OneShotTimeoutIsToldApartFromAValueEvenForVariants) {
    Runtime rt;
    auto [tx, rx] = OneShot<Carried>::make(rt.executor());
    auto [value, timed_out] = run(rt, wait_briefly(std::move(rx)));
    EXPECT_FALSE(value.has_value());
    EXPECT_TRUE(timed_out);

    auto [tx2, rx2] = OneShot<Carried>::make(rt.executor());
    tx2.send(Carried(5));
    auto [value2, timed_out2] = run(rt, wait_briefly(std::move(rx2)));
    ASSERT_TRUE(value2.has_value());
    EXPECT_EQ(std::get<int>(*value2), 5);
    EXPECT_FALSE(timed_out2);
}

awaitable<int> wait_many(Watch<bool>& flag) {
    int held = 0;
    // Each wait that gives up after 1 ms adds 0, so a sum of 0 means that none of the 50 reported
    // a set flag.
    for (int i = 0; i < 50; ++i) held += co_await flag.wait_until([](const bool& v) { return v; }, 1ms);
    co_return held;
}

awaitable<bool> wait_set(Watch<bool>& flag) {
    co_return co_await flag.wait_until([](const bool& v) { return v; }, 10s);
}

TEST(RuntimeTest, WatchWakesWaitersAndForgetsTheOnesThatGaveUp) {
    Runtime rt;
    Watch<bool> flag(rt.executor(), false);
    EXPECT_EQ(run(rt, wait_many(flag)), 0);
    auto pending = framework::asio::co_spawn(rt.io(), wait_set(flag), framework::asio::use_future);
    // Gives the waiter time to suspend, so that set has somebody to wake.
    std::this_thread::sleep_for(20ms);
    flag.set(true);
    EXPECT_TRUE(pending.get());
}

awaitable<std::string> blocking_value(Runtime& rt, std::string text) {
    auto work = [text] { return text + "!"; };
    co_return co_await rt.blocking(std::move(work));
}

awaitable<std::string> blocking_throw(Runtime& rt) {
    try {
        // The return type is spelled out because a body that only throws would be deduced as void.
        auto work = []() -> int { throw std::runtime_error("disk full"); };
        co_await rt.blocking(std::move(work));
    } catch (const std::exception& e) {
        co_return e.what();
    }
    co_return "no exception";
}

TEST(RuntimeTest, BlockingWorkReturnsItsValueOrItsException) {
    Runtime rt;
    EXPECT_EQ(run(rt, blocking_value(rt, std::string(100, 'a'))), std::string(100, 'a') + "!");
    EXPECT_EQ(run(rt, blocking_throw(rt)), "disk full");
}

}  // namespace
