// The page's updater commands. An offered update is kept here under a number; the page names it
// by that number, so what it downloads and installs is always what the manifest offered.
#include <map>
#include <mutex>
#include <thread>

#include "framework/updater.hpp"
#include "gtk/impl.hpp"
#include "updater/internal.hpp"

namespace framework::updater {
namespace {

constexpr const char* kProgressEvent = "framework:updater";

// Shared by the page's commands and their worker threads. The mutex guards next and both maps;
// settings is filled before the state is registered and only read afterwards, so it needs no lock.
struct UpdaterState {
    Settings settings;
    std::mutex mutex;
    std::uint64_t next = 1;
    std::map<std::uint64_t, Update> offered;
    std::map<std::uint64_t, Bytes> downloaded;
};

// Accepts an unsigned JSON integer only; -1, 1.5 and "3" are refused, as is a missing key or a
// body that is not a JSON object.
Result<std::uint64_t> number_arg(const Invocation& inv, const char* key) {
    if (!inv.is_json() || !inv.json().is_object()) return fail(invalid_argument(inv.command(), key, "missing"));
    auto it = inv.json().find(key);
    if (it == inv.json().end() || !it->is_number_unsigned())
        return fail(invalid_argument(inv.command(), key, "expected a positive whole number"));
    return it->get<std::uint64_t>();
}

// On null the invocation has already been rejected, so the caller just returns and must not answer
// it again.
UpdaterState* state_of(const AppHandle& app, const Invocation& inv) {
    auto* state = app.try_state<UpdaterState>();
    if (!state) inv.reject("the updater is not registered");
    return state;
}

Json update_json(std::uint64_t rid, const Update& u) {
    return Json{{"rid", rid}, {"version", u.version}, {"currentVersion", u.current_version}, {"date", u.date},
                {"body", u.body}};
}

// Events of one download go to the calling window, tagged with the page's channel number.
OnEvent progress_to(const AppHandle& app, const std::string& label, std::optional<std::uint64_t> channel) {
    // Without a channel the result is an empty OnEvent, which on_data tests for before each call.
    if (!channel) return {};
    return [app, label, channel](const DownloadEvent& e) {
        Json data = Json::object();
        std::string name;
        switch (e.kind) {
            case DownloadEvent::Kind::Started:
                name = "Started";
                data["contentLength"] = e.content_length ? Json(*e.content_length) : Json(nullptr);
                break;
            case DownloadEvent::Kind::Progress:
                name = "Progress";
                data["chunkLength"] = e.chunk_length;
                break;
            case DownloadEvent::Kind::Finished:
                name = "Finished";
                break;
        }
        // The window is looked up for every event, so one that is closed during the download just
        // stops receiving them.
        if (auto window = app.window(label))
            (void)window->emit(kProgressEvent, Json{{"channel", *channel}, {"event", name}, {"data", data}});
    };
}

// A missing or malformed channel is not an error; it only means that no progress is sent.
std::optional<std::uint64_t> channel_arg(const Invocation& inv) {
    auto c = number_arg(inv, "channel");
    return c ? std::optional<std::uint64_t>(*c) : std::nullopt;
}

// Returns a copy, so the mutex is not held while the update is downloaded or installed.
std::optional<Update> offered(UpdaterState& state, std::uint64_t rid) {
    std::lock_guard lock(state.mutex);
    auto it = state.offered.find(rid);
    if (it == state.offered.end()) return std::nullopt;
    return it->second;
}

void on_check(const AppHandle& app, Invocation inv) {
    auto* state = state_of(app, inv);
    if (!state) return;
    std::thread([state, inv] {
        auto update = check(state->settings);
        if (!update) return inv.reject(update.error());
        // The result has two layers: the test above is for a failed check, this one for a check
        // that found nothing to offer, which the page sees as null.
        if (!*update) return inv.resolve(nullptr);
        std::uint64_t rid;
        {
            std::lock_guard lock(state->mutex);
            // Numbers start at 1 and are not reused; a second check that finds the same version
            // gets a new number, and the earlier one stays valid.
            rid = state->next++;
            state->offered[rid] = **update;
        }
        inv.resolve(update_json(rid, **update));
    }).detach();
}

enum class Step { Download, Install, Both };

void on_step(const AppHandle& app, Invocation inv, Step step) {
    auto* state = state_of(app, inv);
    if (!state) return;
    auto rid = number_arg(inv, "rid");
    if (!rid) return inv.reject(rid.error());
    auto update = offered(*state, *rid);
    if (!update) return inv.reject("no such update: it was not offered by a check");
    auto on_event = progress_to(app, inv.window_label(), channel_arg(inv));
    std::thread([state, inv, rid = *rid, update = *update, on_event, step] {
        // Starts out as success, so a download that has stored its bytes falls through to the
        // resolve below.
        Result<void> done;
        if (step == Step::Download) {
            auto body = download(state->settings, update, on_event);
            if (!body) return inv.reject(body.error());
            std::lock_guard lock(state->mutex);
            // The bytes stay on this side; the page only gets null back and asks for the install
            // by the same number. A repeated download replaces them.
            state->downloaded[rid] = std::move(*body);
        } else if (step == Step::Install) {
            Bytes body;
            {
                std::lock_guard lock(state->mutex);
                auto it = state->downloaded.find(rid);
                if (it == state->downloaded.end()) return inv.reject("the update was not downloaded");
                // The bytes are taken out of the map, so a second install, or a retry after a
                // failed one, needs a new download.
                body = std::move(it->second);
                state->downloaded.erase(it);
            }
            done = install(state->settings, update, body);
        } else {
            done = download_and_install(state->settings, update, on_event);
        }
        if (!done) return inv.reject(done.error());
        inv.resolve(nullptr);
    }).detach();
}

}  // namespace

Settings settings_for(const AppHandle& app) {
    const auto& context = app.context();
    Settings s;
    s.endpoints = context.updater.endpoints;
    s.pubkey = context.updater.pubkey;
    s.require_signed_version = context.updater.require_signed_version;
    s.current_version = context.identity.version;
    auto exe = app.executable_path();
    s.install_dir = exe.parent_path();
    s.executable_name = exe.filename().string();
    return s;
}

Result<void> register_updater(const AppHandle& app) {
    auto settings = settings_for(app);
    if (settings.endpoints.empty()) return fail("the updater has no endpoint");
    for (const auto& endpoint : settings.endpoints)
        if (!is_https(endpoint)) return fail("the update endpoint must be an HTTPS address: " + endpoint);
    // Comparing the version with itself gives no value exactly when it cannot be parsed.
    if (!compare_versions(settings.current_version, settings.current_version))
        return fail("the program's version is not a version: " + settings.current_version);
    // A key that does not parse is caught now rather than at the first update.
    auto probe = verify(settings.pubkey, "", {}, std::nullopt);
    // verify parses the key before it looks at the signature, so a bad key shows up as an error
    // with this prefix. Other errors do not count here. The prefix has to match the texts in
    // parse_public_key.
    if (!probe && probe.error().starts_with("the update public key")) return fail(probe.error());
    // Off the start-up path: a leftover can be as large as the program.
    std::thread([settings] { remove_staging_leftovers(settings); }).detach();
    auto state = std::make_shared<UpdaterState>();
    // Moved only after the clean-up thread has taken its own copy.
    state->settings = std::move(settings);
    app.manage(state);
    return {};
}

void register_commands(std::map<std::string, FacilityCommand>& commands) {
    commands.emplace("updater/check", on_check);
    commands.emplace("updater/download", [](const AppHandle& a, Invocation inv) { on_step(a, inv, Step::Download); });
    commands.emplace("updater/install", [](const AppHandle& a, Invocation inv) { on_step(a, inv, Step::Install); });
    commands.emplace("updater/download_and_install",
                     [](const AppHandle& a, Invocation inv) { on_step(a, inv, Step::Both); });
}

}  // namespace framework::updater
