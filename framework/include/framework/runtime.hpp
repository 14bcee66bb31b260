#pragma once
// The asynchronous runtime: one io_context run by a small pool of worker threads, a separate
// blocking pool for file and keychain work, and the two channel types the system needs.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace framework {

namespace asio = boost::asio;
using asio::awaitable;

class Runtime {
public:
    explicit Runtime(unsigned workers = 0, unsigned blocking_threads = 4);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    asio::io_context& io() { return io_; }
    asio::any_io_executor executor() { return io_.get_executor(); }

    // Starts a task; an exception escaping it is logged and swallowed, never fatal.
    void spawn(awaitable<void> task);

    // Runs fn on the blocking pool and resumes the caller on the runtime with its result. Name a
    // capturing lambda before `co_await blocking(std::move(work))`: g++ 12 destroys a lambda
    // temporary of a co_await expression twice.
    template <class F>
    auto blocking(F fn) -> awaitable<std::invoke_result_t<F>>;
    // The same on a thread of its own, for work that may wait on a person (a keyring's unlock
    // prompt) and must not hold a thread of the blocking pool meanwhile.
    template <class F>
    auto own_thread(F fn) -> awaitable<std::invoke_result_t<F>>;

    // Stops the workers after the running handlers return; pending tasks are dropped.
    void stop();

private:
    asio::io_context io_;
    asio::thread_pool blocking_;
    struct Workers;
    std::unique_ptr<Workers> workers_;
};

// A single value handed from one side to the other. The receiver sees nullopt when the sender was
// dropped (or closed) without sending.
template <class T>
class OneShot {
    struct Shared;
    struct Boxed {
        std::optional<T> value;
    };

public:
    class Sender {
    public:
        Sender() = default;
        explicit Sender(std::shared_ptr<Shared> s) : s_(std::move(s)) {}
        Sender(Sender&&) noexcept = default;
        Sender& operator=(Sender&& other) noexcept;
        Sender(const Sender&) = delete;
        Sender& operator=(const Sender&) = delete;
        ~Sender() { close(); }
        // False when the value was already sent or the receiver is gone.
        bool send(T value);
        void close();

    private:
        std::shared_ptr<Shared> s_;
    };

    class Receiver {
    public:
        Receiver() = default;
        explicit Receiver(std::shared_ptr<Shared> s) : s_(std::move(s)) {}
        // Waits for the value; nullopt when the sender closed. Only one wait per receiver.
        awaitable<std::optional<T>> wait();
        // The same with a limit; nullopt on timeout as well (timed_out tells which).
        awaitable<std::optional<T>> wait_for(std::chrono::steady_clock::duration limit, bool* timed_out = nullptr);
        bool closed() const;

    private:
        static awaitable<Boxed> receive_boxed(std::shared_ptr<Shared> s);
        std::shared_ptr<Shared> s_;
    };

    static std::pair<Sender, Receiver> make(asio::any_io_executor ex);
};

// A value many tasks can wait on: set() wakes every waiter.
template <class T>
class Watch {
public:
    Watch(asio::any_io_executor ex, T initial = T{});
    void set(T value);
    T get() const;
    // Waits until pred(value) holds or the limit passes; returns whether it held.
    awaitable<bool> wait_until(std::function<bool(const T&)> pred, std::chrono::steady_clock::duration limit);

private:
    struct Shared;
    std::shared_ptr<Shared> s_;
};

}  // namespace framework

#include "framework/runtime_impl.hpp"
