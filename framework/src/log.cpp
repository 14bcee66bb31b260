/*
 * Holds the process-wide log sink: write copies the shared pointer under the mutex and calls the
 * sink after unlocking, so a sink can call set_sink without deadlock and stays alive until its
 * call returns.
 */
#include "framework/log.hpp"

#include <memory>
#include <mutex>

namespace framework::log {
namespace {

std::mutex sink_mutex;
std::shared_ptr<const Sink> current_sink;

}  // namespace

void set_sink(Sink sink) {
    std::lock_guard lock(sink_mutex);
    current_sink = sink ? std::make_shared<const Sink>(std::move(sink)) : nullptr;
}

void write(Level level, std::string_view target, std::string_view message) {
    std::shared_ptr<const Sink> sink;
    {
        std::lock_guard lock(sink_mutex);
        sink = current_sink;
    }
    if (sink) (*sink)(level, target, message);
}

}  // namespace framework::log
