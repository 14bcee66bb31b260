/*
 * Table tests for the two decisions behind a hidden start: which flags the command line sets, and
 * whether the process should quit given those flags and the stored MCP switches.
 */
#include <gtest/gtest.h>

#include "background/background.hpp"

namespace {

// Flags combine in any order and may repeat. The last row holds near misses, in case, an added
// value, a trailing space and a single dash, and none may count.
TEST(BackgroundTest, ParseArgsTakesExactFlagsOnly) {
    struct Case {
        std::vector<std::string> args;
        bool background, for_mcp;
    } cases[] = {
        {{"/opt/korvane/Korvane"}, false, false},
        {{"Korvane", "--background"}, true, false},
        {{"Korvane", "--for-mcp"}, false, true},
        {{"Korvane", "--for-mcp", "--background"}, true, true},
        {{"Korvane", "--background", "--background"}, true, false},
        {{"Korvane", "--Background", "--background=1", "--for-mcp ", "-background"}, false, false},
    };
    for (const auto& c : cases) {
        auto a = background::parse_args(c.args);
        EXPECT_EQ(a.background, c.background);
        EXPECT_EQ(a.for_mcp, c.for_mcp);
    }
}

// In the rows a quit needs a background start, stored settings and MCP off, plus either a start
// for MCP or a hidden icon. S{false, true} therefore quits with for_mcp set and stays without it.
TEST(BackgroundTest, QuitRule) {
    using S = background::McpSwitches;
    struct Case {
        const char* name;
        bool background, for_mcp;
        std::optional<S> settings;
        bool quits;
    } cases[] = {
        {"shown window never quits", false, false, S{false, false}, false},
        {"no settings stored yet", true, true, std::nullopt, false},
        {"MCP on keeps it", true, true, S{true, false}, false},
        {"started for MCP, MCP off", true, true, S{false, true}, true},
        {"hidden, icon hidden, MCP off", true, false, S{false, false}, true},
        {"hidden, icon shown, MCP off stays in the menu bar", true, false, S{false, true}, false},
    };
    for (const auto& c : cases) {
        background::Background flags;
        flags.background = c.background;
        flags.for_mcp = c.for_mcp;
        EXPECT_EQ(background::should_quit(&flags, c.settings), c.quits) << c.name;
    }
    // Without flags the answer is no, even with switches that would end a hidden process.
    EXPECT_FALSE(background::should_quit(nullptr, S{false, false}));
}

}  // namespace
