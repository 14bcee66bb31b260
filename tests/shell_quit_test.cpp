/*
 * Exercises the quit handshake with its side effects replaced by a recorder. A request with an
 * exit code is held back, its code is stored, the page is notified and a fallback is queued;
 * whichever of quit_ready or the fallback comes first exits with that code. The last test covers
 * the menu item that replaces the stock quit entry.
 */
#include <gtest/gtest.h>

#include "quit/quit.hpp"

namespace {

// Records what the handshake did; the fallback thread runs inline when asked.
struct World {
    bool emit_ok = true;
    // Counts attempts, so a failed emit is included.
    int emits = 0;
    std::vector<int> exits;
    std::vector<std::function<void()>> threads;
    // Each call returns new callbacks bound to this same World, so records add up across calls.
    // They hold its address, so it must outlive them and stay in place. The sleep does nothing,
    // which lets a fallback run without waiting.
    quit::Effects effects() {
        return {[this]() -> framework::Result<void> {
                    ++emits;
                    if (emit_ok) return {};
                    return framework::fail("no window");
                },
                [this](int code) { exits.push_back(code); },
                [this](std::function<void()> fn) { threads.push_back(std::move(fn)); },
                [](std::chrono::seconds) {}};
    }
};

// 2147483647, the largest int, marks a restart and passes, while 0 and 7 are held back. No row
// exits here, because neither quit_ready nor the queued fallback is run.
TEST(QuitTest, ExitRequestsByKind) {
    struct Case {
        const char* name;
        std::optional<int> code;
        bool registered;
        bool prevented;
        int emits;
    } cases[] = {
        {"no code (last window closed) passes", std::nullopt, true, false, 0},
        {"restart passes", 2147483647, true, false, 0},
        {"no Quit state passes", 0, false, false, 0},
        {"a code starts the handshake", 0, true, true, 1},
        {"any code starts the handshake", 7, true, true, 1},
    };
    for (const auto& c : cases) {
        World world;
        quit::Quit state;
        bool prevented = false;
        quit::exit_requested(c.registered ? &state : nullptr, c.code, [&] { prevented = true; }, world.effects());
        EXPECT_EQ(prevented, c.prevented) << c.name;
        EXPECT_EQ(world.emits, c.emits) << c.name;
        EXPECT_TRUE(world.exits.empty()) << c.name;
    }
}

TEST(QuitTest, SecondRequestWhileWaitingNeitherReplacesTheCodeNorEmits) {
    World world;
    quit::Quit state;
    bool prevented = false;
    quit::exit_requested(&state, 5, [] {}, world.effects());
    // Still held back, but 5 stays the stored code and no second fallback is queued.
    quit::exit_requested(&state, 9, [&] { prevented = true; }, world.effects());
    EXPECT_TRUE(prevented);
    EXPECT_EQ(world.emits, 1);
    EXPECT_EQ(state.code.load(), 5);
    ASSERT_EQ(world.threads.size(), 1u);
}

TEST(QuitTest, QuitReadyBeatsTheFallbackAndExitsOnce) {
    World world;
    quit::Quit state;
    quit::exit_requested(&state, 3, [] {}, world.effects());
    quit::quit_ready(&state, world.effects());
    world.threads.at(0)();  // the fallback wakes up later
    quit::quit_ready(&state, world.effects());
    // Three triggers have run by now, and the first alone may exit.
    EXPECT_EQ(world.exits, std::vector<int>{3});
    // The exit that the handshake issued is let through.
    bool prevented = false;
    quit::exit_requested(&state, 3, [&] { prevented = true; }, world.effects());
    EXPECT_FALSE(prevented);
}

TEST(QuitTest, FallbackExitsWhenThePageNeverAnswers) {
    World world;
    quit::Quit state;
    quit::exit_requested(&state, 4, [] {}, world.effects());
    world.threads.at(0)();
    EXPECT_EQ(world.exits, std::vector<int>{4});
}

// With no page to wait for, the exit happens inside the request and no fallback is queued.
TEST(QuitTest, FailedEmitExitsAtOnceWithTheStoredCode) {
    World world;
    world.emit_ok = false;
    quit::Quit state;
    quit::exit_requested(&state, 6, [] {}, world.effects());
    EXPECT_TRUE(world.threads.empty());
    EXPECT_EQ(world.exits, std::vector<int>{6});
}

// No request has stored a code, so zero is used.
TEST(QuitTest, QuitReadyWithoutAHandshakeExitsWithZero) {
    World world;
    quit::Quit state;
    quit::quit_ready(&state, world.effects());
    EXPECT_EQ(world.exits, std::vector<int>{0});
}

TEST(QuitTest, MenuReplacesTheStockQuitItem) {
    auto menu = quit::build_menu(framework::default_app_menu("Korvane"), "Korvane");
    const auto& app_menu = menu.items.at(0).submenu;
    ASSERT_FALSE(app_menu.empty());
    EXPECT_EQ(app_menu.back().id, "app-quit");
    EXPECT_EQ(app_menu.back().title, "Quit Korvane");
    EXPECT_EQ(app_menu.back().accelerator, "CmdOrCtrl+Q");
    for (const auto& item : app_menu) EXPECT_NE(item.id, "framework:quit");

    // A first item without a submenu, or no items at all, must come back with the same item count.
    framework::Menu flat{{framework::MenuItem{"x", "X"}}};
    EXPECT_EQ(quit::build_menu(flat, "Korvane").items.size(), 1u);
    EXPECT_TRUE(quit::build_menu({}, "Korvane").items.empty());
}

}  // namespace
