/*
 * Carries results between threads and coroutines over concurrent channels, so a waiting coroutine
 * suspends instead of holding a thread. Blocking work is packed into a shared job, run on a pool
 * or on its own thread, and its outcome is read back by the coroutine that awaits it. A one-shot
 * pair shares one state whose flags record whether the value was sent or the channel closed. A
 * watch keeps its value beside a list of single-use signals that the next value wakes.
 */
#pragma once
// Template bodies of runtime.hpp.
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/redirect_error.hpp>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace framework {

namespace detail {

template <class R>
struct BlockingJob {
    using Channel = asio::experimental::concurrent_channel<void(boost::system::error_code, std::exception_ptr)>;
    std::function<R()> work;
    // The optional lets R lack a default constructor and stays empty when the work throws; void
    // has no value, so a bool fills the place.
    std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> result{};
    std::shared_ptr<Channel> done;
};

// Takes only a shared pointer: g++ 12 destroys a lambda argument of a coroutine twice, so the
// caller's lambda never becomes a coroutine parameter. Without a pool the job gets a thread of its
// own.
template <class R>
awaitable<R> run_blocking(asio::thread_pool* pool, std::shared_ptr<BlockingJob<R>> job) {
    // Must exist before the job is handed over, as the worker sends on it. Room for one message
    // keeps the outcome when the work ends before the coroutine starts to receive.
    job->done = std::make_shared<typename BlockingJob<R>::Channel>(co_await asio::this_coro::executor, 1);
    auto run = [job] {
        std::exception_ptr error;
        try {
            if constexpr (std::is_void_v<R>) job->work();
            else job->result.emplace(job->work());
        } catch (...) {
            error = std::current_exception();
        }
        // Released here, before the caller wakes: nothing of the caller stays in use on this thread.
        job->work = nullptr;
        job->done->try_send(boost::system::error_code{}, error);
    };
    if (pool) asio::post(*pool, std::move(run));
    else std::thread(std::move(run)).detach();
    auto error = co_await job->done->async_receive(asio::use_awaitable);
    // Has to come before the result is read: when the work threw, the optional is empty.
    if (error) std::rethrow_exception(error);
    if constexpr (!std::is_void_v<R>) co_return std::move(*job->result);
}

template <class F>
std::shared_ptr<BlockingJob<std::invoke_result_t<F>>> job_of(F fn) {
    using R = std::invoke_result_t<F>;
    auto job = std::make_shared<BlockingJob<R>>();
    // std::function needs a copyable target; the shared holder makes any callable one.
    auto holder = std::make_shared<F>(std::move(fn));
    job->work = [holder]() -> R { return (*holder)(); };
    return job;
}

}  // namespace detail

// Not a coroutine itself: fn moves into the job during the call, while the work is posted only
// once the returned awaitable is awaited.
template <class F>
auto Runtime::blocking(F fn) -> awaitable<std::invoke_result_t<F>> {
    return detail::run_blocking(&blocking_, detail::job_of(std::move(fn)));
}

template <class F>
auto Runtime::own_thread(F fn) -> awaitable<std::invoke_result_t<F>> {
    return detail::run_blocking(static_cast<asio::thread_pool*>(nullptr), detail::job_of(std::move(fn)));
}

template <class T>
struct OneShot<T>::Shared {
    using Channel = asio::experimental::concurrent_channel<void(boost::system::error_code, T)>;
    explicit Shared(asio::any_io_executor ex) : channel(ex, 1) {}
    Channel channel;
    std::mutex mutex;
    bool sent = false;
    bool closed = false;
};

template <class T>
std::pair<typename OneShot<T>::Sender, typename OneShot<T>::Receiver> OneShot<T>::make(asio::any_io_executor ex) {
    auto s = std::make_shared<Shared>(ex);
    return {Sender(s), Receiver(s)};
}

template <class T>
typename OneShot<T>::Sender& OneShot<T>::Sender::operator=(Sender&& other) noexcept {
    if (this != &other) {
        // Tells the receiver of the pair being given up that no value will come. On
        // self-assignment this would close the sender's own channel, hence the check above.
        close();
        s_ = std::move(other.s_);
    }
    return *this;
}

template <class T>
bool OneShot<T>::Sender::send(T value) {
    if (!s_) return false;
    std::lock_guard lock(s_->mutex);
    if (s_->sent || s_->closed) return false;
    s_->sent = s_->channel.try_send(boost::system::error_code{}, std::move(value));
    return s_->sent;
}

template <class T>
void OneShot<T>::Sender::close() {
    if (!s_) return;
    {
        std::lock_guard lock(s_->mutex);
        // A value already sent stays readable; only an empty channel is closed.
        if (!s_->sent && !s_->closed) {
            s_->closed = true;
            s_->channel.close();
        }
    }
    s_.reset();
}

template <class T>
bool OneShot<T>::Receiver::closed() const {
    if (!s_) return true;
    std::lock_guard lock(s_->mutex);
    return s_->closed;
}

template <class T>
awaitable<std::optional<T>> OneShot<T>::Receiver::wait() {
    if (!s_) co_return std::nullopt;
    boost::system::error_code ec;
    // T needs a default constructor: a closed channel still yields a T next to its error, and that
    // T is dropped.
    T value = co_await s_->channel.async_receive(asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return std::nullopt;
    co_return std::optional<T>(std::move(value));
}

template <class T>
awaitable<std::optional<T>> OneShot<T>::Receiver::wait_for(std::chrono::steady_clock::duration limit, bool* timed_out) {
    using namespace asio::experimental::awaitable_operators;
    if (timed_out) *timed_out = false;
    if (!s_) co_return std::nullopt;
    asio::steady_timer timer(co_await asio::this_coro::executor, limit);
    // The value travels boxed: the || operator would flatten a variant T into its own result.
    auto outcome = co_await (receive_boxed(s_) || timer.async_wait(asio::use_awaitable));
    if (outcome.index() == 1) {
        if (timed_out) *timed_out = true;
        co_return std::nullopt;
    }
    co_return std::move(std::get<0>(outcome).value);
}

// Turns the channel's error into an empty box. An exception would count as a failed operand of ||,
// which would then go on waiting for the timer; this way a closed sender ends wait_for() at once.
// The pointer taken by value keeps the state alive during the wait.
template <class T>
awaitable<typename OneShot<T>::Boxed> OneShot<T>::Receiver::receive_boxed(std::shared_ptr<Shared> s) {
    boost::system::error_code ec;
    T value = co_await s->channel.async_receive(asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return Boxed{std::nullopt};
    co_return Boxed{std::optional<T>(std::move(value))};
}

template <class T>
struct Watch<T>::Shared {
    using Signal = asio::experimental::concurrent_channel<void(boost::system::error_code)>;
    asio::any_io_executor ex;
    mutable std::mutex mutex;
    T value;
    // One signal per round of waiting; set() takes the whole list, so a waiter registers again for
    // the next value.
    std::vector<std::shared_ptr<Signal>> waiters;
};

template <class T>
Watch<T>::Watch(asio::any_io_executor ex, T initial) : s_(std::make_shared<Shared>()) {
    s_->ex = ex;
    s_->value = std::move(initial);
}

template <class T>
void Watch<T>::set(T value) {
    std::vector<std::shared_ptr<typename Shared::Signal>> wake;
    {
        std::lock_guard lock(s_->mutex);
        s_->value = std::move(value);
        wake.swap(s_->waiters);
    }
    for (auto& w : wake) w->try_send(boost::system::error_code{});
}

template <class T>
T Watch<T>::get() const {
    std::lock_guard lock(s_->mutex);
    return s_->value;
}

template <class T>
awaitable<bool> Watch<T>::wait_until(std::function<bool(const T&)> pred, std::chrono::steady_clock::duration limit) {
    using namespace asio::experimental::awaitable_operators;
    auto ex = co_await asio::this_coro::executor;
    // Fixed once, so wake-ups do not extend the wait: with a limit of 5 s and a set() after 2 s
    // that does not satisfy pred, the next timer has 3 s left.
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Room for one message again: a set() that comes after the unlock but before the receive
        // stays buffered.
        auto signal = std::make_shared<typename Shared::Signal>(ex, 1);
        {
            std::lock_guard lock(s_->mutex);
            // Checked under the same lock as the registration below, so no set() can slip in
            // between and be missed. pred must not call get() or set() on this watch, since the
            // mutex is not recursive.
            if (pred(s_->value)) co_return true;
            if (std::chrono::steady_clock::now() >= deadline) co_return false;
            s_->waiters.push_back(signal);
        }
        asio::steady_timer timer(ex, deadline);
        boost::system::error_code ec;
        auto outcome = co_await (signal->async_receive(asio::redirect_error(asio::use_awaitable, ec)) ||
                                 timer.async_wait(asio::use_awaitable));
        if (outcome.index() == 1) {
            std::lock_guard lock(s_->mutex);
            // A waiter that gave up leaves no trace: waits that time out must not pile up.
            std::erase(s_->waiters, signal);
            co_return pred(s_->value);
        }
    }
}

}  // namespace framework
