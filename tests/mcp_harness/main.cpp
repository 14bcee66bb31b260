// korvane-mcp-harness --port P --dir DIR [--tools FILE]
// Runs the real MCP server with a scripted tool host in place of the web UI, so that outside MCP
// clients can be pointed at it: writes DIR/mcp.json, prints the bound port once it listens, and
// runs until standard input closes or SIGTERM/SIGINT arrives. --tools serves the tool list in FILE
// (JSON, as the web UI hands it to mcp_start) in place of the scripted one.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_future.hpp>
#include <csignal>
#include <fstream>
#include <sstream>
#include <cstdio>
#include <future>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

#include "mcp/state.hpp"
#include "tools.hpp"

namespace {

using framework::Json;

Json text_result(const std::string& text) {
    Json item = Json::object();
    item["type"] = "text";
    item["text"] = text;
    Json result = Json::object();
    result["content"] = Json::array({item});
    return result;
}

template <class T>
T run(framework::Runtime& rt, framework::awaitable<T> task) {
    std::optional<T> out;
    boost::asio::co_spawn(
        rt.io(), [&]() -> framework::awaitable<void> { out.emplace(co_await std::move(task)); }, boost::asio::use_future)
        .get();
    return std::move(*out);
}

int usage() {
    std::fprintf(stderr, "usage: korvane-mcp-harness --port P --dir DIR [--tools FILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<unsigned long> port;
    std::string dir, tools_file;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string flag = argv[i], value = argv[i + 1];
        try {
            if (flag == "--port") port = std::stoul(value);
            else if (flag == "--dir") dir = value;
            else if (flag == "--tools") tools_file = value;
            else return usage();
        } catch (...) {
            return usage();
        }
    }
    if (!port || *port > 65535 || dir.empty() || argc % 2 == 0) return usage();

    mcp::server::raise_descriptor_limit();
    framework::Runtime rt;
    mcp::McpState* state_ptr = nullptr;
    auto io = rt.executor();
    // The scripted page: echo answers with its arguments, slow after "ms" milliseconds.
    mcp::Shell shell{[&](const std::string& event, const Json& payload) -> framework::Result<void> {
                         if (event != "mcp:call") return {};
                         auto id = payload["id"].get<std::uint64_t>();
                         const auto& name = payload["name"].get_ref<const std::string&>();
                         const auto& arguments = payload["arguments"];
                         if (name == "slow") {
                             auto ms = arguments.is_object() && arguments.contains("ms") && arguments["ms"].is_number_unsigned()
                                           ? arguments["ms"].get<std::uint64_t>()
                                           : 1000;
                             auto timer = std::make_shared<boost::asio::steady_timer>(io, std::chrono::milliseconds(ms));
                             timer->async_wait([timer, id, &state_ptr, ms](boost::system::error_code) {
                                 mcp::respond(*state_ptr->host(), id, text_result("slept " + std::to_string(ms) + " ms"));
                             });
                         } else if (name == "echo") {
                             mcp::respond(*state_ptr->host(), id, text_result(framework::dump(arguments)));
                         } else {
                             mcp::respond(*state_ptr->host(), id, text_result("{}"));
                         }
                         return {};
                     },
                     nullptr, nullptr};
    mcp::McpState state(dir, io, std::move(shell));
    state_ptr = &state;

    // Signals are taken only by the set below, not by whichever thread happens to run.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    std::promise<void> quit;
    auto quit_future = quit.get_future();
    std::once_flag once;
    auto finish = [&] { std::call_once(once, [&] { quit.set_value(); }); };
    boost::asio::signal_set signals(rt.io(), SIGTERM, SIGINT);
    signals.async_wait([&](boost::system::error_code ec, int) {
        if (!ec) finish();
    });

    Json tools = mcp_harness::tool_list();
    if (!tools_file.empty()) {
        std::ifstream in(tools_file);
        std::stringstream text;
        text << in.rdbuf();
        try {
            tools = Json::parse(text.str());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "korvane-mcp-harness: %s: %s\n", tools_file.c_str(), e.what());
            return 1;
        }
    }
    auto status = run(rt, mcp::mcp_start(state, static_cast<std::uint16_t>(*port), std::move(tools)));
    if (!status) {
        std::fprintf(stderr, "korvane-mcp-harness: %s\n", status.error().c_str());
        return 1;
    }
    std::printf("%u\n", (*status)["port"].get<unsigned>());
    std::fflush(stdout);

    std::thread stdin_watch([&] {
        char buf[256];
        while (::read(0, buf, sizeof buf) > 0) {
        }
        finish();
    });
    stdin_watch.detach();
    quit_future.wait();
    signals.cancel();
    (void)run(rt, mcp::mcp_stop(state));
    rt.stop();
    std::_Exit(0);
}
