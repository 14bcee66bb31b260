/*
 * Runs coroutines on a small set of threads that share one io_context, beside a separate pool for
 * blocking work. The constructor starts the threads, spawn hands them tasks, and stop, which the
 * destructor also calls, ends both pools. A spawned task that fails with an exception is logged
 * and does not end its worker.
 */
#include "framework/runtime.hpp"

#include <algorithm>
#include <boost/asio/executor_work_guard.hpp>
#include <string>
#include <thread>
#include <vector>

#include "framework/log.hpp"

namespace framework {

// Without the guard, run would return as soon as there is no work, and the threads would end.
struct Runtime::Workers {
    asio::executor_work_guard<asio::io_context::executor_type> guard;
    std::vector<std::thread> threads;
};

Runtime::Runtime(unsigned workers, unsigned blocking_threads)
    : blocking_(std::max(1u, blocking_threads)),
      workers_(new Workers{asio::make_work_guard(io_), {}}) {
    // hardware_concurrency may report 0; the clamp turns that into 2.
    if (workers == 0) workers = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
    for (unsigned i = 0; i < workers; ++i) {
        workers_->threads.emplace_back([this] {
            for (;;) {
                try {
                    io_.run();
                    return;
                } catch (const std::exception& e) {
                    log::error("framework::runtime", std::string("task failed: ") + e.what());
                }
            }
        });
    }
}

Runtime::~Runtime() { stop(); }

void Runtime::spawn(awaitable<void> task) {
    asio::co_spawn(io_, std::move(task), [](std::exception_ptr error) {
        if (!error) return;
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            log::error("framework::runtime", std::string("task failed: ") + e.what());
        } catch (...) {
            log::error("framework::runtime", "task failed");
        }
    });
}

void Runtime::stop() {
    // workers_ is empty after the first stop, so the destructor may follow an explicit stop.
    if (!workers_) return;
    workers_->guard.reset();
    io_.stop();
    for (auto& t : workers_->threads) {
        if (t.joinable()) {
            if (t.get_id() == std::this_thread::get_id()) t.detach();
            else t.join();
        }
    }
    blocking_.stop();
    blocking_.join();
    workers_.reset();
}

}  // namespace framework
