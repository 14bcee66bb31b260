#pragma once
// Running an outside program with a time limit, its output read while it runs.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/result.hpp"

namespace mcp::agents::claude {

struct Ran {
    std::string out;
    std::string err;
    bool success = false;  // exit status 0
};

struct Command {
    std::filesystem::path program;
    std::vector<std::string> args;
    std::filesystem::path cwd;           // empty: the current directory
    std::vector<std::string> env;        // "NAME=value" entries replacing those of this process
};

// Standard input from /dev/null, both outputs captured. The error is the start failure or
// "timed out" (the child is then killed and reaped).
framework::Result<Ran> run(const Command& command, std::chrono::milliseconds limit);

}  // namespace mcp::agents::claude
