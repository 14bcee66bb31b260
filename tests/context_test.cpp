// The application context as the program gets it: window, policy, the one grant and its scopes.
#include <gtest/gtest.h>
#include <sodium.h>

#include <string>

#include "context/context.hpp"
#include "framework/permissions.hpp"

namespace {

namespace permissions = framework::permissions;

// Every test reads the one context held here. It is built on the first call and stays const, so
// tests can run in any order and none can change what another sees.
const framework::Context& context() {
    static const framework::Context value = korvane_context::build();
    return value;
}

// These names carry no "area/" prefix, unlike the granted operations listed further down. The
// permission test runs each of them through four window and origin combinations.
constexpr std::string_view kOwnCommands[] = {
    "save_download", "html_to_pdf", "quit_ready", "window_close_requested", "tray_set_activity", "mcp_settings",
    "mcp_set_settings", "mcp_agents_remove", "mcp_agents_add", "mcp_agents", "mcp_respond", "mcp_status",
    "mcp_stop", "mcp_start", "secret_delete", "secret_get", "vault_write", "vault_read"};

TEST(Context, IdentityAndMainWindow) {
    const auto& c = context();
    EXPECT_EQ(c.identity.product_name, "Korvane");
    EXPECT_EQ(c.identity.version, "0.1.0");
    EXPECT_EQ(c.identity.identifier, "com.melvot.korvane");
    EXPECT_EQ(c.identity.description, "GİB e-Arşiv faturaları için masaüstü uygulaması");
    // The fatal check comes first because front() on an empty list is undefined.
    ASSERT_EQ(c.windows.size(), 1u);
    const auto& w = c.windows.front();
    EXPECT_EQ(w.label, "main");
    EXPECT_EQ(w.url, "index.html");
    EXPECT_EQ(w.title, "Korvane");
    EXPECT_EQ(std::pair(w.width, w.height), std::pair(1200, 800));
    EXPECT_EQ(std::pair(w.min_width, w.min_height), std::pair(720, 480));
    EXPECT_FALSE(w.visible);
    EXPECT_TRUE(w.overlay_title_bar);
    EXPECT_TRUE(w.hidden_title);
    EXPECT_TRUE(w.resizable);
    EXPECT_FALSE(w.zoom_hotkeys_enabled);
    EXPECT_EQ(c.csp.size(), 10u);
    EXPECT_EQ(c.csp.at("connect-src"), "'self' ipc: ipc://localhost");
    EXPECT_EQ(c.csp.at("script-src"), "'self' 'wasm-unsafe-eval'");
    EXPECT_EQ(c.csp_no_additions, std::set<std::string>{"style-src"});
    // Only the lookup member is compared; no asset is fetched here.
    EXPECT_EQ(c.assets.find, korvane_context::embedded_assets().find);
}

TEST(Context, UpdaterSettings) {
    const auto& u = context().updater;
    ASSERT_EQ(u.endpoints.size(), 1u);
    EXPECT_TRUE(permissions::normalize_url(u.endpoints.front()).has_value()) << u.endpoints.front();
    EXPECT_TRUE(u.require_signed_version);
    // Base64 of a minisign public-key file: a comment line and a line holding "Ed", the key id and
    // the 32-byte key.
    ASSERT_EQ(u.pubkey.size(), 152u);
    // sodium_init() returns 0 the first time and 1 when the library is already set up, so both
    // count as success and only -1 fails.
    ASSERT_GE(sodium_init(), 0);
    unsigned char file[152];
    size_t length = 0;
    // With no characters to ignore and no end pointer, libsodium fails unless the whole string
    // decodes. 152 characters give at most 114 bytes, so the buffer is large enough.
    ASSERT_EQ(sodium_base642bin(file, sizeof file, u.pubkey.data(), u.pubkey.size(), nullptr, &length, nullptr,
                                sodium_base64_VARIANT_ORIGINAL),
              0);
    const std::string text(reinterpret_cast<const char*>(file), length);
    ASSERT_TRUE(text.starts_with("untrusted comment: ")) << text;
    // If there were no line break, npos + 1 would wrap to 0 and the whole text would be taken as
    // the key line. Decoding would then stop at the space after "untrusted" and fail the check
    // below.
    const std::string key_line = text.substr(text.find('\n') + 1);
    unsigned char key[64];
    size_t key_length = 0;
    // The line break is the one character skipped, since the key line may still end with it.
    ASSERT_EQ(sodium_base642bin(key, sizeof key, key_line.data(), key_line.size(), "\n", &key_length, nullptr,
                                sodium_base64_VARIANT_ORIGINAL),
              0);
    // 2 bytes of "Ed", 8 of key id and 32 of key make 42.
    EXPECT_EQ(key_length, 42u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(key), 2), "Ed");
}

TEST(Context, GrantCoversOnlyWhatThePageUses) {
    const auto& table = context().permissions;
    // The exact total backs up the lists below. They name 18 + 17 = 35 granted operations, so a
    // new grant outside them shows up only as a changed count.
    EXPECT_EQ(table.operations.size(), 120u);
    for (std::string_view command : kOwnCommands) {
        // The first call is the one that must pass. The next three change either the window or the
        // origin and leave the rest alone, so a refusal can be traced to that one argument.
        EXPECT_TRUE(permissions::allowed(table, "main", "korvane://localhost", command)) << command;
        EXPECT_FALSE(permissions::allowed(table, "other", "korvane://localhost", command)) << command;
        EXPECT_FALSE(permissions::allowed(table, "main", "https://evil.example", command)) << command;
        EXPECT_FALSE(permissions::allowed(table, "main", "http://localhost:5173", command)) << command;
    }
    for (std::string_view granted :
         {"http/fetch", "http/fetch_cancel_body", "opener/open_url", "opener/open_path", "opener/reveal_item_in_dir",
          "process/restart", "updater/check", "updater/download_and_install", "window/start_dragging",
          "window/internal_toggle_maximize", "window/toggle_maximize", "window/destroy", "event/listen",
          "event/unlisten", "app/version", "path/resolve_directory", "resources/close"})
        EXPECT_TRUE(permissions::allowed(table, "main", "korvane://localhost", granted)) << granted;
    // Near misses matter here: "fetch" is refused although "http/fetch" is granted, and
    // "mcp_unknown" shares only its prefix with granted commands.
    for (std::string_view refused :
         {"autostart/enable", "autostart/disable", "autostart/is_enabled", "process/exit", "event/emit",
          "event/emit_to", "window/show", "window/hide", "window/close", "window/set_size", "window/create",
          "app/hide", "app/show", "app/set_theme", "app/remove_data_store", "http/other", "mcp_unknown", "fetch"})
        EXPECT_FALSE(permissions::allowed(table, "main", "korvane://localhost", refused)) << refused;
}

TEST(Context, ScopesOfTheHttpClientAndTheOpener) {
    const auto& scopes = context().permissions.scopes;
    for (std::string_view op : {"fetch", "fetch_cancel", "fetch_send", "fetch_read_body", "fetch_cancel_body"}) {
        // Scopes are keyed by the full operation name, so each step of a fetch needs an entry of
        // its own.
        const auto found = scopes.find("http/" + std::string(op));
        ASSERT_NE(found, scopes.end()) << op;
        ASSERT_EQ(found->second.allow.size(), 2u);
        EXPECT_TRUE(found->second.deny.empty());
    }
    const auto& http = scopes.at("http/fetch");
    const std::string portal = context().portal_origin;
    EXPECT_EQ(http.allow[0].pattern, portal + "/*");
    EXPECT_TRUE(permissions::url_in_scope(http, portal + "/earsiv-services/dispatch"));
    EXPECT_TRUE(permissions::url_in_scope(http, http.allow[1].pattern.substr(0, http.allow[1].pattern.size() - 1) +
                                                    "today.xml"));
    EXPECT_FALSE(permissions::url_in_scope(http, "https://evil.example/"));
    if (portal.starts_with("https://")) {
        EXPECT_FALSE(permissions::url_in_scope(http, "http://" + portal.substr(8) + "/x"));
    }

    const auto& path = scopes.at("opener/open_path");
    ASSERT_EQ(path.allow.size(), 1u);
    EXPECT_EQ(path.allow[0].kind, framework::ScopeEntry::Kind::Path);
    EXPECT_EQ(path.allow[0].pattern, "$DOWNLOAD/*");

    const auto& open = scopes.at("opener/open_url");
    ASSERT_EQ(open.allow.size(), 5u);
    for (const auto& entry : open.allow) {
        EXPECT_TRUE(entry.pattern.starts_with("https://")) << entry.pattern;
        EXPECT_TRUE(permissions::normalize_url(entry.pattern).has_value()) << entry.pattern;
    }
    // This is picked by position, so reordering the allow list breaks the checks below. Without a
    // closing "*" the pattern matches just its own address, and "/issues" beneath it is refused.
    const std::string repository = open.allow[1].pattern;
    EXPECT_FALSE(repository.ends_with("*"));
    EXPECT_TRUE(permissions::url_in_scope(open, repository));
    EXPECT_FALSE(permissions::url_in_scope(open, repository + "/issues"));
    // This operation is granted in the test above yet has no scope entry, so the table itself sets
    // no path limit for it.
    EXPECT_FALSE(scopes.contains("opener/reveal_item_in_dir"));
}

}  // namespace
