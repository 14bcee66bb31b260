/*
 * Keeps at most one MCP server in a slot guarded by a one-permit channel, and carries out the
 * commands that start, stop and query it. A command takes the slot first and holds it across its
 * awaits, so two starts or a start and a stop cannot interleave. A start passes through
 * start_server, which gets the token, listens and records the bound port; the caller then
 * publishes the run state and moves the server into the slot. Settings, run state, the awake
 * activity and the lanes have a mutex each, held briefly and not across an await. A tool list
 * saved per executable lets start_early listen before the page asks.
 */
#include "mcp/state.hpp"

#include <boost/asio/use_awaitable.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "framework/log.hpp"
#include "mcp/text.hpp"
#include "secrets/write_file.hpp"

namespace mcp {

using framework::Json;

// Members are initialised in declaration order, so shell_ must stay declared before host_, which
// takes its emitter, and data_dir_ before settings_, which is read from it.
McpState::McpState(std::filesystem::path data_dir, framework::asio::any_io_executor ex, Shell shell)
    : data_dir_(std::move(data_dir)),
      ex_(ex),
      shell_(std::move(shell)),
      host_(std::make_shared<WebviewHost>(ex, shell_.emit)),
      permit_(ex, 1),
      settings_(files::read_settings(data_dir_)) {}

McpState::SlotLock::~SlotLock() {
    // Taking the one message back out of the channel frees the permit and lets a suspended
    // lock_slot go on. A moved-from lock has a null state_ and must not do this, or the permit
    // would be released twice.
    if (state_) state_->permit_.try_receive([](boost::system::error_code) {});
}

framework::awaitable<McpState::SlotLock> McpState::lock_slot() {
    // The channel buffers one message: the first send completes at once and a second one suspends
    // until a SlotLock is destroyed.
    co_await permit_.async_send(boost::system::error_code{}, boost::asio::use_awaitable);
    co_return SlotLock(this);
}

std::optional<McpState::SlotLock> McpState::try_lock_slot() {
    if (!permit_.try_send(boost::system::error_code{})) return std::nullopt;
    return std::optional<SlotLock>(std::in_place, this);
}

std::optional<Settings> McpState::settings() const {
    std::lock_guard lock(settings_lock_);
    return settings_;
}

void McpState::store_settings(const Settings& settings) {
    std::lock_guard lock(settings_lock_);
    settings_ = settings;
}

RunState McpState::run_state() const {
    std::lock_guard lock(run_lock_);
    return run_;
}

void McpState::set_run_state(std::optional<std::uint16_t> port, bool failed) {
    {
        // run_lock_ and awake_lock_ are taken one after the other, never nested, and both are free
        // again when refresh_tray runs, so that callback may call run_state().
        std::lock_guard lock(run_lock_);
        run_ = RunState{port, failed};
    }
    // A fresh activity begins before the old one ends, so none is missing while a server listens.
    std::optional<awake::Awake> fresh;
    if (port) fresh.emplace(awake::Awake::begin());
    {
        std::lock_guard lock(awake_lock_);
        // With no port, fresh is empty and this assignment ends the current activity.
        awake_ = std::move(fresh);
    }
    if (shell_.refresh_tray) shell_.refresh_tray();
}

void McpState::forget_port() {
    // This is no coroutine and cannot wait for the slot, so a busy slot means leaving the port
    // file as it is.
    auto slot = try_lock_slot();
    if (!slot) return;
    if (auto& server = slot->server()) (void)files::clear_port(data_dir_, server->bound_port());
}

server::Lanes& McpState::lanes() {
    std::lock_guard lock(lanes_lock_);
    // Created under the lock, so two first callers share one object. It is not replaced
    // afterwards, which keeps the returned reference valid for the life of the state.
    if (!lanes_) lanes_ = std::make_unique<server::Lanes>();
    return *lanes_;
}

void McpState::page_loading() {
    host_->page_loading();
}

Json status_json(const McpStatus& s) {
    Json j = Json::object();
    j["running"] = s.running;
    j["port"] = s.port ? Json(*s.port) : Json(nullptr);
    j["bridgePath"] = s.bridge_path;
    j["bridgeFound"] = s.bridge_found;
    Json clients = Json::array();
    for (const auto& c : s.clients) clients.push_back(server::client_json(c));
    j["clients"] = std::move(clients);
    return j;
}

// A null server gives the stopped status, but the bridge fields are filled in either way. A
// non-null one is read in place, so the caller holds the slot or still owns the server.
McpStatus status_of(const server::RunningServer* server) {
    McpStatus status;
    auto path = bridge_path();
    std::error_code ec;
    // The error_code overload reports a missing or unreadable path as false instead of throwing.
    status.bridge_found = std::filesystem::is_regular_file(path, ec);
    // A Linux path may hold any bytes, while JSON text must be UTF-8.
    status.bridge_path = text::lossy_utf8(path.string());
    if (server) {
        status.running = true;
        status.port = server->bound_port();
        status.clients = server->clients();
    }
    return status;
}

std::filesystem::path bridge_path(const std::optional<std::filesystem::path>& executable) {
    // Without a folder the bare name is returned, which is relative to the working directory. An
    // executable /opt/app/main gives a bridge in /opt/app.
    if (!executable || !executable->has_parent_path() || executable->parent_path().empty()) return "korvane-mcp";
    return executable->parent_path() / "korvane-mcp";
}

std::filesystem::path bridge_path() {
    std::error_code ec;
    // Linux adds " (deleted)" to this target once the running file has been removed; only the
    // parent folder is used, so the result stays the same.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return bridge_path(ec ? std::nullopt : std::optional<std::filesystem::path>(exe));
}

framework::Result<void> apply_settings(McpState& state, const Settings& settings) {
    // The disk comes first: if the write fails, memory, page, tray and quit rule all keep the old
    // settings.
    auto written = files::write_settings(state.data_dir(), settings);
    if (!written) return written;
    state.store_settings(settings);
    if (const auto& emit = state.shell().emit) (void)emit("mcp:settings", files::settings_json(settings));
    if (const auto& refresh = state.shell().refresh_tray) refresh();
    if (const auto& quit = state.shell().quit_rule) quit(settings);
    return {};
}

framework::Result<void> mcp_set_settings(McpState& state, const Settings& settings) {
    if (settings.port < 1024) return framework::fail(PORT_RANGE);
    return apply_settings(state, settings);
}

Json mcp_settings(const McpState& state) {
    auto settings = state.settings();
    return settings ? files::settings_json(*settings) : Json(nullptr);
}

// Call it with the slot held. It leaves the slot and the run state alone; both are the caller's to
// update from the result.
framework::awaitable<framework::Result<server::RunningServer>> start_server(McpState& state, std::uint16_t port,
                                                                            Json tools) {
    auto token = files::ensure_token(state.data_dir());
    if (!token) co_return framework::fail("MCP erişim anahtarı kaydedilemedi: " + token.error());
    // The 10 goes with the error text below, which speaks of this port and the next 9; change them
    // together.
    server::ServerOptions options{*token, VERSION, std::move(tools), state.host(), port, 10, state.limits};
    auto waiter = co_await framework::asio::this_coro::executor;
    auto started = server::start(waiter, state.lanes(), std::move(options));
    if (!started) {
        framework::log::error("mcp", "MCP: could not listen from port " + std::to_string(port) + ": " + started.error());
        co_return framework::fail(std::to_string(port) +
                                  " ve sonraki 9 port dolu. Bu portları kullanan bir uygulamayı kapatıp MCP’yi yeniden aç.");
    }
    auto written = files::set_port(state.data_dir(), started->bound_port());
    if (!written) {
        // The server is already listening here, so it is stopped before the error is returned;
        // otherwise it would run without its port on record.
        co_await server::RunningServer::stop(std::move(*started));
        co_return framework::fail("MCP sunucusunun bilgisi kaydedilemedi: " + written.error());
    }
    co_return std::move(*started);
}

namespace {

constexpr const char* TOOLS_FILE = "mcp-tools.json";

// Which executable this is, down to its build: another build may list other tools.
std::string program_identity() {
    struct stat exe {};
    if (::stat("/proc/self/exe", &exe) != 0) return "";
    // Device, inode, size and modification time, such as 8:1234:5000:1700.5. The nanoseconds are
    // not zero-padded, which is fine because the text is only compared for equality.
    return std::to_string(exe.st_dev) + ":" + std::to_string(exe.st_ino) + ":" + std::to_string(exe.st_size) + ":" +
           std::to_string(exe.st_mtim.tv_sec) + "." + std::to_string(exe.st_mtim.tv_nsec);
}

void remember_quietly(const std::filesystem::path& dir, const Json& tools) {
    // The server is already up at this point, so a failed write costs only the early start next
    // time and is logged, not returned.
    if (auto kept = remember_tools(dir, tools); !kept)
        framework::log::warn("mcp", "MCP: the tool list could not be kept for the next start: " + kept.error());
}

}  // namespace

framework::Result<void> remember_tools(const std::filesystem::path& dir, const Json& tools) {
    auto program = program_identity();
    if (program.empty()) return framework::fail("the program's own file cannot be read");
    // An unchanged list is not written again. After a rebuild remembered_tools gives none, so even
    // an identical list is saved under the new identity.
    if (remembered_tools(dir) == tools) return {};
    Json kept = Json::object();
    kept["program"] = program;
    kept["tools"] = tools;
    return secrets::write_file(dir / TOOLS_FILE, framework::dump(kept));
}

std::optional<Json> remembered_tools(const std::filesystem::path& dir) {
    std::ifstream in(dir / TOOLS_FILE, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // The false turns parse exceptions off: broken text yields a discarded value, which is_object
    // then refuses.
    Json kept = Json::parse(bytes.str(), nullptr, false);
    if (!kept.is_object()) return std::nullopt;
    auto program = kept.find("program");
    auto tools = kept.find("tools");
    if (program == kept.end() || !program->is_string() || tools == kept.end() || !tools->is_array()) return std::nullopt;
    auto identity = program_identity();
    if (identity.empty() || program->get<std::string>() != identity) return std::nullopt;
    return *tools;
}

framework::awaitable<void> start_early(McpState& state) {
    auto settings = state.settings();
    // These settings may come straight from disk, without the port check of mcp_set_settings, so
    // it is repeated.
    if (!settings || !settings->enabled || settings->port < 1024) co_return;
    auto tools = remembered_tools(state.data_dir());
    if (!tools) co_return;
    auto slot = co_await state.lock_slot();
    auto& current = slot.server();
    if (current) co_return;  // the page was first
    // The page's own start reports a failure; nothing is marked failed here.
    auto started = co_await start_server(state, settings->port, std::move(*tools));
    if (!started) co_return;
    // The bound port is read before the next line moves the server away.
    state.set_run_state(started->bound_port(), false);
    current = std::move(*started);
}

framework::awaitable<framework::Result<Json>> mcp_start(McpState& state, std::uint16_t port, Json tools) {
    // The type already caps the port at 65535, so only the lower end needs a test.
    if (port < 1024) co_return framework::fail(PORT_RANGE);
    // Done before waiting for the slot, so the flag is up even while another command holds it or
    // if the start below fails.
    state.host()->set_ready(true);
    auto slot = co_await state.lock_slot();
    auto& current = slot.server();
    // Compares the requested port, not the bound one: a server asked for 8000 that had to bind
    // 8003 is kept when 8000 is asked for again, and only its tools are replaced.
    if (current && current->requested_port() == port) {
        remember_quietly(state.data_dir(), tools);
        current->set_tools(tools);
        co_return status_json(status_of(&*current));
    }
    if (current) {
        auto previous = std::move(*current);
        // Moving from an optional leaves it engaged, so it is emptied by hand; an early return
        // below then leaves no dead server in the slot.
        current.reset();
        auto bound = previous.bound_port();
        co_await server::RunningServer::stop(std::move(previous));
        state.set_run_state(std::nullopt, false);
        auto cleared = files::clear_port(state.data_dir(), bound);
        if (!cleared) co_return framework::fail(cleared.error());
    }
    // start_server consumes the list, and it is remembered only once a server has started with it.
    Json listed = tools;
    auto started = co_await start_server(state, port, std::move(tools));
    if (!started) {
        // Unlike start_early, the page's own start marks the failure.
        state.set_run_state(std::nullopt, true);
        co_return framework::fail(started.error());
    }
    remember_quietly(state.data_dir(), listed);
    state.set_run_state(started->bound_port(), false);
    // Built while started still owns the server.
    auto status = status_json(status_of(&*started));
    current = std::move(*started);
    co_return status;
}

framework::awaitable<framework::Result<Json>> mcp_stop(McpState& state) {
    auto slot = co_await state.lock_slot();
    auto& current = slot.server();
    if (current) {
        auto server = std::move(*current);
        current.reset();
        auto bound = server.bound_port();
        co_await server::RunningServer::stop(std::move(server));
        state.set_run_state(std::nullopt, false);
        auto cleared = files::clear_port(state.data_dir(), bound);
        if (!cleared) co_return framework::fail(cleared.error());
    } else {
        // Nothing is running, but this clears a failed flag left by an earlier start.
        state.set_run_state(std::nullopt, false);
    }
    co_return Json(nullptr);
}

framework::awaitable<Json> mcp_status(McpState& state) {
    // Waits like the other commands, so a status asked for during a start shows how that start
    // ended.
    auto slot = co_await state.lock_slot();
    auto& current = slot.server();
    co_return status_json(status_of(current ? &*current : nullptr));
}

Json mcp_respond(McpState& state, std::uint64_t id, Json result) {
    respond(*state.host(), id, std::move(result));
    return Json(nullptr);
}

}  // namespace mcp
