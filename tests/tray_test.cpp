// The menu-bar menu as data: activity labels and ages, the entries per MCP state, what each item
// does, and the strict rows of tray_set_activity.
#include <gtest/gtest.h>

#include <limits>

#include "framework/log.hpp"
#include "tray/tray.hpp"

namespace {

using tray::Entry;
using tray::TrayActivity;

// A fixed clock in milliseconds, so that ages come out exact and do not depend on when the test
// runs.
constexpr std::int64_t kNow = 1'700'000'000'000;

// Turns an age into a timestamp relative to kNow: an age of 60'000 gives a row one minute old, and
// a negative age gives one in the future.
TrayActivity row(std::int64_t age, std::string result = "Tamam", bool ok = true,
                 std::optional<std::string> company = std::nullopt, std::string title = "Fatura oluştur") {
    return TrayActivity{std::move(title), std::move(company), kNow - age, ok, std::move(result)};
}

// Counts UTF-8 characters by skipping continuation bytes, which have the form 10xxxxxx. "ğ" is two
// bytes and counts as 1, "…" is three bytes and counts as 1.
std::size_t chars(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// Each limit is tested one millisecond below and exactly on it: 59'999 is still "az önce", 60'000
// is one minute. "dün" covers ages from 24 up to 48 hours by the clock difference, not by calendar
// day. The rows succeed with an empty result, so the label ends after the age.
TEST(TrayLabel, AgesAtTheirBoundaries) {
    struct Case {
        std::int64_t age;
        const char* text;
    } cases[] = {
        {-5'000, "az önce"},         {0, "az önce"},
        {59'999, "az önce"},         {60'000, "1 dakika önce"},
        {3'599'999, "59 dakika önce"}, {3'600'000, "1 saat önce"},
        {86'399'999, "23 saat önce"},  {86'400'000, "dün"},
        {172'799'999, "dün"},        {172'800'000, "2 gün önce"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tray::activity_label(row(c.age, ""), kNow), std::string("Fatura oluştur · ") + c.text) << c.age;
}

TEST(TrayLabel, AgesAtTheEndsOfTheClockDoNotOverflow) {
    // With the smallest timestamp, now minus at does not fit in a signed 64-bit integer, so a
    // plain subtraction would overflow.
    TrayActivity oldest{"A", std::nullopt, std::numeric_limits<std::int64_t>::min(), true, ""};
    // (now + 2^63) ms in whole days.
    EXPECT_EQ(tray::activity_label(oldest, kNow), "A · 106752010843 gün önce");
    // A timestamp ahead of the clock reads as just now. With now at 0 the difference still fits in
    // 64 bits; with now at the minimum it does not, so the second call covers overflow in the
    // other direction.
    TrayActivity future{"A", std::nullopt, std::numeric_limits<std::int64_t>::max(), true, ""};
    EXPECT_EQ(tray::activity_label(future, 0), "A · az önce");
    EXPECT_EQ(tray::activity_label(future, std::numeric_limits<std::int64_t>::min()), "A · az önce");
}

// An absent or empty company drops out together with its separator, as does a blank result of a
// successful row. A failed row keeps its "Hata: " prefix even with nothing after it. Of a result
// with several lines, the label takes the first, trimmed, and a "\r\n" ending leaves no stray
// carriage return.
TEST(TrayLabel, PartsCompanyAndResultLine) {
    struct Case {
        TrayActivity row;
        const char* label;
    } cases[] = {
        {row(0, "Tamam", true, "Acme"), "Fatura oluştur · Acme · az önce · Tamam"},
        {row(0, "Tamam", true, std::nullopt), "Fatura oluştur · az önce · Tamam"},
        {row(0, "Tamam", true, ""), "Fatura oluştur · az önce · Tamam"},
        {row(0, "   \t ", true, "Acme"), "Fatura oluştur · Acme · az önce"},
        {row(0, "Portal kapalı\nayrıntı", false), "Fatura oluştur · az önce · Hata: Portal kapalı"},
        {row(0, "", false), "Fatura oluştur · az önce · Hata: "},
        {row(0, "  iki satır  \r\nikinci", true), "Fatura oluştur · az önce · iki satır"},
    };
    for (const auto& c : cases) EXPECT_EQ(tray::activity_label(c.row, kNow), c.label);
}

TEST(TrayLabel, CutByCharactersNotBytes) {
    // "T · az önce · " is 14 characters; the result fills the rest with two-byte Turkish letters.
    auto label_with = [](std::size_t result_chars, const std::string& last = "ş") {
        // Builds a result of result_chars characters, all "ğ" but the last, so that a cut counted
        // in bytes would come far too early or split a letter.
        std::string result;
        for (std::size_t i = 0; i + 1 < result_chars; ++i) result += "ğ";
        result += last;
        return tray::activity_label(TrayActivity{"T", std::nullopt, kNow, true, result}, kNow);
    };
    // 14 characters plus 58 make exactly 72, the longest label that stays whole, so the closing
    // "ş" survives.
    auto exact = label_with(72 - 14);
    EXPECT_EQ(chars(exact), 72u);
    EXPECT_EQ(exact.substr(exact.size() - 2), "ş");

    // One character more makes 73. The label keeps the first 71 and adds the ellipsis, 72 in all,
    // so the text before it ends in "ğ" and the final "ş" is gone.
    auto longer = label_with(73 - 14);
    EXPECT_EQ(chars(longer), 72u);
    EXPECT_TRUE(longer.ends_with("ğ…")) << longer;

    // A blank as the 71st character goes before the ellipsis.
    std::string result(71 - 14 - 1, 'a');
    // 14 + 56 + 4 makes 74 characters, so the label is cut after 71. That 71st is the blank, which
    // is trimmed, and the outcome is 70 characters plus the ellipsis.
    result += " bcd";
    auto blank = tray::activity_label(TrayActivity{"T", std::nullopt, kNow, true, result}, kNow);
    EXPECT_EQ(blank, "T · az önce · " + std::string(71 - 14 - 1, 'a') + "…");
}

// Reduces a menu to one word per entry for comparing order: "-" for a separator, otherwise the id,
// or the text where the id is empty, as with the submenu of recent actions.
std::vector<std::string> ids(const std::vector<Entry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.kind == Entry::Kind::Separator ? "-" : e.id.empty() ? e.text : e.id);
    return out;
}

// An McpView without settings is what the menu sees when nothing is stored yet. The full list of
// ids pins the order, which the later tests rely on when they pick entries by index, such as 3 for
// the activity submenu and 8 for launch at login.
TEST(TrayMenu, TwelveEntriesWithNoSettings) {
    tray::MenuState state;
    state.mcp = tray::McpView{};
    auto menu = tray::build_menu(state);
    EXPECT_EQ(ids(menu), (std::vector<std::string>{"mcp-status", "mcp-enabled", "mcp-actions", "Son ajan işlemleri", "-",
                                                   "open", "new-invoice", "-", "launch-at-login", "hide-icon", "-",
                                                   "quit"}));
    // The fourth field, on, depends on the kind: for an Item it says whether it can be clicked,
    // for a Check whether it is marked. The status line is therefore an item that cannot be
    // clicked, while the checks below it are merely unmarked.
    EXPECT_EQ(menu[0], (Entry{Entry::Kind::Item, "mcp-status", "MCP kapalı", false, {}}));
    EXPECT_EQ(menu[1], (Entry{Entry::Kind::Check, "mcp-enabled", "MCP", false, {}}));
    EXPECT_EQ(menu[2], (Entry{Entry::Kind::Check, "mcp-actions", "Ajanlar onaylayabilir ve silebilir", false, {}}));
    EXPECT_EQ(menu[3].entries, (std::vector<Entry>{{Entry::Kind::Item, "activity-none", "Henüz işlem yok", false, {}},
                                                   {Entry::Kind::Separator, "", "", true, {}},
                                                   {Entry::Kind::Item, "activity-all", "Tümünü gör", true, {}}}));
    EXPECT_EQ(menu[5].text, "Korvane’yi aç");
    EXPECT_EQ(menu[6].text, "Yeni fatura");
    EXPECT_EQ(menu[8], (Entry{Entry::Kind::Check, "launch-at-login", "Girişte başlat", false, {}}));
    EXPECT_EQ(menu[9].text, "Menü çubuğundan gizle");
    EXPECT_EQ(menu[11].text, "Çık");
}

// The settings decide first: when disabled, the status is closed even though the run state still
// holds a port. When enabled, a bound port is shown as it is, 41235 here and not the 41234 from
// the settings. Without a port, the second field of the run state separates a failed start from
// one still under way. The two marks follow the settings whatever the run state is.
TEST(TrayMenu, StatusAndChecksPerMcpState) {
    struct Case {
        std::optional<tray::Settings> settings;
        tray::RunState run;
        const char* status;
        bool enabled_mark, actions_mark;
    } cases[] = {
        {tray::Settings{false, true, 41234, true}, {41235, false}, "MCP kapalı", false, true},
        {tray::Settings{true, false, 41234, true}, {41235, false}, "MCP açık, 127.0.0.1:41235", true, false},
        {tray::Settings{true, true, 41234, true}, {std::nullopt, true}, "MCP başlatılamadı, Korvane’yi aç", true, true},
        {tray::Settings{true, false, 41234, true}, {std::nullopt, false}, "MCP başlatılıyor…", true, false},
    };
    for (const auto& c : cases) {
        tray::MenuState state;
        state.mcp = tray::McpView{c.settings, c.run};
        state.launch_at_login = true;
        auto menu = tray::build_menu(state);
        EXPECT_EQ(menu[0].text, c.status);
        EXPECT_EQ(menu[1].on, c.enabled_mark) << c.status;
        EXPECT_EQ(menu[2].on, c.actions_mark) << c.status;
        EXPECT_TRUE(menu[8].on);
    }
}

TEST(TrayMenu, FirstFiveRowsInTheOrderSent) {
    tray::MenuState state;
    state.mcp = tray::McpView{};
    state.now = kNow;
    // Seven rows go in and five come out, taken from the front. The numbered results show that the
    // menu keeps the order it was given and does not sort.
    for (int i = 0; i < 7; ++i) state.activities.push_back(row(0, "r" + std::to_string(i)));
    auto sub = tray::build_menu(state)[3].entries;
    ASSERT_EQ(sub.size(), 7u);  // five rows, a separator and "Tümünü gör"
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(sub[i].id, "activity-" + std::to_string(i));
        EXPECT_EQ(sub[i].text, "Fatura oluştur · az önce · r" + std::to_string(i));
        EXPECT_TRUE(sub[i].on);
    }
    EXPECT_EQ(sub[6].id, "activity-all");

    // build_entries turns the menu model into the framework's own items. The checks cover one of
    // each kind: submenu, checkable item, disabled item and separator.
    auto items = tray::build_entries(tray::build_menu(state));
    ASSERT_TRUE(items[3].is_submenu());
    EXPECT_EQ(items[3].submenu[0].id, "activity-0");
    EXPECT_TRUE(items[1].checkable);
    EXPECT_FALSE(items[0].enabled);
    EXPECT_TRUE(items[4].separator);
}

TEST(TrayMenu, LinesAfterTheFirstFollowTheirRowUnclickable) {
    tray::MenuState state;
    state.mcp = tray::McpView{};
    state.now = kNow;
    // Long enough to need cutting. An extra line gets three blanks of indent and obeys the same
    // limit of 72 characters: 3 + 68 + the ellipsis.
    std::string long_line(80, 'x');
    state.activities.push_back(row(0, "SMS ****4567 numarasına gönderildi\nGIB1, 01/03/2026, 1.200,00 TRY\n\n" + long_line));
    state.activities.push_back(row(0, "Tamam"));
    auto sub = tray::build_menu(state)[3].entries;
    // The empty line between the second and the long one produces no entry, which is why the first
    // row adds two lines and not three.
    ASSERT_EQ(sub.size(), 6u);  // the row, its two lines, the next row, a separator and "Tümünü gör"
    EXPECT_EQ(sub[0], (Entry{Entry::Kind::Item, "activity-0", "Fatura oluştur · az önce · SMS ****4567 numarasına gönderildi", true, {}}));
    EXPECT_EQ(sub[1], (Entry{Entry::Kind::Item, "activity-0-line-0", "   GIB1, 01/03/2026, 1.200,00 TRY", false, {}}));
    EXPECT_EQ(sub[2].text, "   " + std::string(68, 'x') + "…");
    EXPECT_FALSE(sub[2].on);
    // Ids number the activities, not the menu positions, so the extra lines in between do not
    // shift the second row to another number.
    EXPECT_EQ(sub[3].id, "activity-1");
}

// A recorder of what the menu's items do.
struct World {
    // What the effects report back. Tests change these fields before an event: resetting mcp means
    // the state is unavailable, while an McpView without settings means that nothing is stored.
    std::optional<tray::McpView> mcp = tray::McpView{};
    std::vector<tray::Settings> applied;
    std::optional<std::string> apply_error;
    std::vector<std::optional<std::string>> shown;
    std::vector<int> exits;
    framework::Result<bool> login = false;
    std::vector<bool> login_set;
    std::optional<std::string> login_error;
    int refreshes = 0;

    // The callbacks capture this World by pointer, so it has to outlive the Effects; the tests
    // pass the Effects as a temporary within the World's scope.
    tray::Effects effects() {
        tray::Effects fx;
        fx.mcp = [this] { return mcp; };
        // A failure is returned before anything is recorded, so applied holds successful saves
        // alone. The callback does not touch refreshes, which lets a test tell a refresh by the
        // event handler from one that saving would cause.
        fx.apply_settings = [this](const tray::Settings& s) -> framework::Result<void> {
            if (apply_error) return framework::fail(*apply_error);
            applied.push_back(s);
            return {};
        };
        fx.show_window = [this](std::optional<std::string> r) { shown.push_back(r); };
        fx.request_exit = [this](int code) { exits.push_back(code); };
        fx.launch_at_login = [this] { return login; };
        fx.set_launch_at_login = [this](bool on) -> framework::Result<void> {
            if (login_error) return framework::fail(*login_error);
            login_set.push_back(on);
            return {};
        };
        fx.refresh = [this] { ++refreshes; };
        return fx;
    }
};

// Collects log lines as "target: message" while it is in scope. The sink captures this object, so
// the destructor puts an empty sink back; otherwise later log calls would write into a destroyed
// vector.
struct Logged {
    std::vector<std::string> lines;
    Logged() {
        framework::log::set_sink([this](framework::log::Level, std::string_view target, std::string_view message) {
            lines.push_back(std::string(target) + ": " + std::string(message));
        });
    }
    ~Logged() { framework::log::set_sink({}); }
};

// Compares the fields of the settings one by one. A setting added later must be added here too, or
// the switch tests will not notice when it changes.
bool same(const tray::Settings& a, const tray::Settings& b) {
    return a.enabled == b.enabled && a.allow_actions == b.allow_actions && a.port == b.port &&
           a.show_in_menu_bar == b.show_in_menu_bar;
}

// An event changes one field and carries the rest over. With nothing stored, it starts from
// disabled, no actions, port 41234 and shown in the menu bar, so "mcp-enabled" yields {true,
// false, 41234, true}. The stored port 5000 shows that existing values are not replaced by
// defaults.
TEST(TrayEvents, SwitchesChangeOneSettingFromTheStoredOrTheDefaults) {
    const tray::Settings stored{true, false, 5000, true};
    struct Case {
        std::optional<tray::Settings> from;
        const char* id;
        tray::Settings expect;
    } cases[] = {
        {std::nullopt, "mcp-enabled", {true, false, 41234, true}},
        {std::nullopt, "mcp-actions", {false, true, 41234, true}},
        {std::nullopt, "hide-icon", {false, false, 41234, false}},
        {stored, "mcp-enabled", {false, false, 5000, true}},
        {stored, "mcp-actions", {true, true, 5000, true}},
        {stored, "hide-icon", {true, false, 5000, false}},
    };
    for (const auto& c : cases) {
        World w;
        w.mcp->settings = c.from;
        tray::on_menu_event(w.effects(), c.id);
        ASSERT_EQ(w.applied.size(), 1u) << c.id;
        EXPECT_TRUE(same(w.applied[0], c.expect)) << c.id;
        EXPECT_EQ(w.refreshes, 0) << "apply_settings refreshes the menu itself";
    }
}

// An empty route opens the window without naming a page. The menu has five activity rows, numbered
// 0 to 4, so "activity-5" is as unknown as "app-quit" and does nothing. The status line and the
// placeholder row are ignored as well.
TEST(TrayEvents, WindowRoutesQuitAndIgnoredItems) {
    struct Case {
        const char* id;
        std::vector<std::optional<std::string>> shown;
        std::vector<int> exits;
    } cases[] = {
        {"open", {std::nullopt}, {}},
        {"new-invoice", {"/yeni"}, {}},
        {"activity-0", {"/mcp"}, {}},
        {"activity-4", {"/mcp"}, {}},
        {"activity-all", {"/mcp"}, {}},
        {"quit", {}, {0}},
        {"mcp-status", {}, {}},
        {"activity-none", {}, {}},
        {"activity-5", {}, {}},
        {"app-quit", {}, {}},
    };
    for (const auto& c : cases) {
        World w;
        tray::on_menu_event(w.effects(), c.id);
        EXPECT_EQ(w.shown, c.shown) << c.id;
        EXPECT_EQ(w.exits, c.exits) << c.id;
        EXPECT_TRUE(w.applied.empty()) << c.id;
        EXPECT_TRUE(w.login_set.empty()) << c.id;
    }
}

// A missing state stops the handler before it looks at the id, so even opening the window and
// quitting have no effect.
TEST(TrayEvents, NothingHappensWithoutTheMcpState) {
    World w;
    w.mcp.reset();
    for (const char* id : {"open", "quit", "mcp-enabled", "launch-at-login"}) tray::on_menu_event(w.effects(), id);
    EXPECT_TRUE(w.shown.empty() && w.exits.empty() && w.applied.empty() && w.login_set.empty());
}

// The new value is the opposite of the current one, and an unreadable state counts as off, so a
// click then turns it on. Unlike saving the settings, this change is followed by one refresh from
// the handler itself.
TEST(TrayEvents, LaunchAtLoginToggles) {
    struct Case {
        framework::Result<bool> now;
        bool set_to;
    } cases[] = {{true, false}, {false, true}, {framework::fail("unreadable"), true}};
    for (auto& c : cases) {
        World w;
        w.login = c.now;
        tray::on_menu_event(w.effects(), "launch-at-login");
        EXPECT_EQ(w.login_set, std::vector<bool>{c.set_to});
        EXPECT_EQ(w.refreshes, 1);
    }
}

TEST(TrayEvents, FailuresAreLoggedAndTheMenuRestored) {
    Logged log;
    World w;
    w.apply_error = "disk full";
    tray::on_menu_event(w.effects(), "mcp-enabled");
    // A successful save leaves the refresh to apply_settings, but a failed one does not get that
    // far, so the handler refreshes once itself.
    EXPECT_EQ(w.refreshes, 1);
    w.login_error = "read-only";
    tray::on_menu_event(w.effects(), "launch-at-login");
    EXPECT_EQ(w.refreshes, 2);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"korvane_lib::tray: could not save the MCP settings: disk full",
                                                   "korvane_lib::tray: could not change launch at login: read-only"}));
}

TEST(TrayRows, StrictDecoding) {
    using framework::Json;
    // Accepted forms: an unknown key is ignored, a company may be null or absent and reads as
    // nullopt either way, and at may take negative values and the largest 64-bit integer, which
    // must survive without rounding.
    auto good = Json::parse(R"([{"title":"A","company":"Acme","at":-1,"ok":true,"result":"r","extra":1},
                                {"title":"B","company":null,"at":9223372036854775807,"ok":false,"result":""},
                                {"title":"C","at":0,"ok":true,"result":"x"}])");
    auto rows = tray::parse_activities(good);
    ASSERT_TRUE(rows) << rows.error();
    ASSERT_EQ(rows->size(), 3u);
    EXPECT_EQ((*rows)[0].company, "Acme");
    EXPECT_EQ((*rows)[0].at, -1);
    EXPECT_EQ((*rows)[1].company, std::nullopt);
    EXPECT_EQ((*rows)[1].at, std::numeric_limits<std::int64_t>::max());
    EXPECT_FALSE((*rows)[1].ok);
    EXPECT_EQ((*rows)[2].company, std::nullopt);

    // A timestamp must be written as an integer, so even 1.0 is refused, as is
    // 9223372036854775808, one above the maximum. Title, at, ok and result are required and are
    // not converted from other types. In the last case a single bad element makes the whole list
    // fail instead of being skipped.
    const char* refused[] = {
        R"({"title":"A","at":1})",
        R"([{"title":"A","at":1.5,"ok":true,"result":""}])",
        R"([{"title":"A","at":1.0,"ok":true,"result":""}])",
        R"([{"title":"A","at":9223372036854775808,"ok":true,"result":""}])",
        R"([{"title":"A","at":1e30,"ok":true,"result":""}])",
        R"([{"title":"A","at":"1","ok":true,"result":""}])",
        R"([{"title":"A","at":1,"result":""}])",
        R"([{"title":"A","at":1,"ok":1,"result":""}])",
        R"([{"title":"A","at":1,"ok":true}])",
        R"([{"at":1,"ok":true,"result":""}])",
        R"([{"title":"A","company":5,"at":1,"ok":true,"result":""}])",
        R"([{"title":"A","at":1,"ok":true,"result":""}, 7])",
    };
    for (const char* text : refused) EXPECT_FALSE(tray::parse_activities(Json::parse(text))) << text;
}

}  // namespace
