#pragma once
// The loop over standard input: one JSON-RPC message per line; "initialize" and messages
// without an id on the thread that reads them, every other message on a thread of its own while
// it runs, while another thread reads on.

#include "bridge.hpp"

#include <memory>
#include <mutex>

namespace bridge {

// Every line of output is written and flushed under this one lock.
struct Output {
    int fd = 1;
    std::mutex mutex;
};

// Write errors are ignored: the agent client may have gone, the loop goes on.
void write_line(Output& output, const Json& value);

// Reads `input` to its end (or to a read error or a line that is not UTF-8), then joins the
// threads still serving requests so that their replies are written before it returns.
void run_loop(const std::shared_ptr<Bridge>& bridge, int input, Output& output);

}  // namespace bridge
