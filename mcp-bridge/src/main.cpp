// korvane-mcp: started by AI agent clients with no arguments; speaks MCP over stdin and stdout
// and carries every message to the MCP endpoint of the running Korvane.

#include "bridge.hpp"
#include "stdio.hpp"

#include <csignal>

int main() {
    // A client that goes away must not kill requests still in flight.
    std::signal(SIGPIPE, SIG_IGN);
    auto bridge = bridge::new_bridge();
    bridge::Output output;
    bridge::run_loop(bridge, 0, output);
    return 0;
}
