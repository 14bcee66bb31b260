// The real program's status icon under the test display: a small status-notifier watcher on a
// private session bus receives the item, reads its dbusmenu layout and chooses items.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <thread>

#include "support/process.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::Child;

const std::string kKorvane = std::string(KORVANE_BUILD_DIR) + "/bin/Korvane";

// GDBus dispatches only the members declared here, so a method or property added to the handlers
// below has to be added to this text too.
constexpr const char* kWatcherXml = R"(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
  </interface>
</node>)";

// One menu item of the exported layout.
struct Node {
    int id = 0;
    std::string label;
    // Stays true unless the item says otherwise, because dbusmenu leaves out properties that have
    // their default value.
    bool enabled = true;
    bool separator = false;
    int toggle = -1;  // -1: no check mark
    std::vector<Node> children;
};

// Turns one (id, properties, children) layout entry into a Node and calls itself for each child,
// so the result is a full copy of the tree that no longer depends on the GVariant.
Node read_node(GVariant* v) {
    Node n;
    GVariant* props = nullptr;
    GVariant* children = nullptr;
    // The "@" formats return new references, released at the end. The "&s" lookups below only
    // borrow from props, so their text is copied into the Node before that.
    g_variant_get(v, "(i@a{sv}@av)", &n.id, &props, &children);
    const char* label = nullptr;
    if (g_variant_lookup(props, "label", "&s", &label)) n.label = label;
    // A "b" lookup writes a gboolean, which is as wide as an int, so a C++ bool must not be passed
    // here.
    gboolean enabled = TRUE;
    if (g_variant_lookup(props, "enabled", "b", &enabled)) n.enabled = enabled;
    const char* type = nullptr;
    if (g_variant_lookup(props, "type", "&s", &type)) n.separator = std::string(type) == "separator";
    gint32 state = 0;
    const char* toggle_type = nullptr;
    // A state counts only together with a toggle type; otherwise toggle keeps -1 and the item has
    // no check mark.
    if (g_variant_lookup(props, "toggle-type", "&s", &toggle_type) && g_variant_lookup(props, "toggle-state", "i", &state))
        n.toggle = state;
    GVariantIter it;
    g_variant_iter_init(&it, children);
    while (GVariant* child = g_variant_iter_next_value(&it)) {
        // The children array holds variants, so each element is unwrapped once before it can be
        // read as an entry.
        GVariant* inner = g_variant_get_variant(child);
        n.children.push_back(read_node(inner));
        g_variant_unref(inner);
        g_variant_unref(child);
    }
    g_variant_unref(props);
    g_variant_unref(children);
    return n;
}

// Flattens the direct children only, with "-" for a separator, so that a whole menu level can be
// compared in one expectation.
std::vector<std::string> labels(const Node& n) {
    std::vector<std::string> out;
    for (const auto& c : n.children) out.push_back(c.separator ? "-" : c.label);
    return out;
}

// Plays the desktop's side of the status-icon protocol. A test calls start_watcher, start and
// wait_for_item in that order; after that the property, layout and click helpers know which bus
// name and paths to call.
class TrayIcon : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/korvane-tray-XXXXXX";
        home_ = mkdtemp(tmpl);
        bus_ = std::make_unique<testing_support::PrivateBus>();
        // GDBus delivers calls to an exported object in the context that was thread-default when
        // it was registered. Pushing this one first means the watcher answers only while
        // pump_until iterates it.
        context_ = g_main_context_new();
        g_main_context_push_thread_default(context_);
        // The message-bus flag makes GDBus perform the Hello exchange, without which the
        // connection has no bus name and cannot call others.
        connection_ = g_dbus_connection_new_for_address_sync(
            bus_->address().c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        ASSERT_TRUE(connection_);
    }
    void TearDown() override {
        // The program ends before its bus and home directory disappear. The connection may be null
        // here if SetUp stopped at its assertion.
        child_.reset();
        if (connection_) g_object_unref(connection_);
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
        bus_.reset();
        fs::remove_all(home_);
    }

    void start_watcher() {
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr);
        static const GDBusInterfaceVTable vtable = {
            +[](GDBusConnection*, const char* sender, const char*, const char*, const char* method, GVariant* params,
                GDBusMethodInvocation* invocation, gpointer data) {
                // Lambdas converted to C function pointers cannot capture, so the fixture comes in
                // through the user data given at registration.
                auto* self = static_cast<TrayIcon*>(data);
                if (std::string(method) == "RegisterStatusNotifierItem") {
                    const char* service = nullptr;
                    g_variant_get(params, "(&s)", &service);
                    // The sender is the program's unique bus name, used later as the destination
                    // of every call. Setting it is also the signal wait_for_item waits for.
                    self->item_sender_ = sender;
                    // The item names its object path (or a bus name, then the path is the default).
                    self->item_path_ = service && service[0] == '/' ? service : "/StatusNotifierItem";
                }
                // Both register methods get an empty reply; without one the caller would wait
                // until its call timed out.
                g_dbus_method_invocation_return_value(invocation, nullptr);
            },
            +[](GDBusConnection*, const char*, const char*, const char*, const char* property, GError**,
                gpointer) -> GVariant* {
                std::string name = property;
                if (name == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
                if (name == "ProtocolVersion") return g_variant_new_int32(0);
                // What remains is the list of registered items, reported as empty.
                return g_variant_new_strv(nullptr, 0);
            },
            nullptr,
            {}};
        // The object is exported before the name is requested, so whoever sees the name appear
        // finds the object behind it. An id of 0 means the registration failed.
        ASSERT_GT(g_dbus_connection_register_object(connection_, "/StatusNotifierWatcher", info->interfaces[0], &vtable,
                                                    this, nullptr, nullptr),
                  0u);
        g_dbus_node_info_unref(info);
        GVariant* reply = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
            nullptr);
        ASSERT_TRUE(reply);
        g_variant_unref(reply);
    }

    void start(std::vector<std::string> args) {
        args.insert(args.begin(), kKorvane);
        child_ = std::make_unique<Child>(
            args, std::map<std::string, std::string>{{"HOME", home_},
                                                     {"XDG_DATA_HOME", home_ + "/.local/share"},
                                                     {"XDG_CONFIG_HOME", home_ + "/.config"},
                                                     {"XDG_CACHE_HOME", home_ + "/.cache"},
                                                     {"DBUS_SESSION_BUS_ADDRESS", bus_->address()},
                                                     {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
                                                     {"NO_AT_BRIDGE", "1"},
                                                     {"GDK_BACKEND", "x11"}});
    }

    // Serves the watcher while waiting.
    bool pump_until(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
        auto end = std::chrono::steady_clock::now() + limit;
        // The limit is checked between rounds only. A predicate that makes a blocking bus call can
        // therefore overrun it by up to that call's 5 seconds.
        while (std::chrono::steady_clock::now() < end) {
            // Handles everything pending without blocking, so the predicate sees the effect of
            // calls that have already arrived.
            while (g_main_context_iteration(context_, FALSE)) {}
            if (pred()) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    // Returns a reference the caller must release, or null when the call fails, which the polling
    // code takes as "not ready yet".
    GVariant* item_property(const char* name) {
        GVariant* reply = g_dbus_connection_call_sync(
            connection_, item_sender_.c_str(), item_path_.c_str(), "org.freedesktop.DBus.Properties", "Get",
            g_variant_new("(ss)", "org.kde.StatusNotifierItem", name), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
            5000, nullptr, nullptr);
        if (!reply) return nullptr;
        GVariant* value = nullptr;
        g_variant_get(reply, "(v)", &value);
        g_variant_unref(reply);
        return value;
    }

    std::string string_property(const char* name) {
        GVariant* v = item_property(name);
        if (!v) return "";
        std::string s = g_variant_get_string(v, nullptr);
        g_variant_unref(v);
        return s;
    }

    // Asks for the tree from the root (0) to unlimited depth (-1); the empty name list requests
    // all properties. On failure the Node has no children, so size checks must come before
    // indexing.
    Node layout() {
        GVariant* reply = g_dbus_connection_call_sync(
            connection_, item_sender_.c_str(), menu_path_.c_str(), "com.canonical.dbusmenu", "GetLayout",
            g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
            nullptr, nullptr);
        if (!reply) return {};
        guint revision = 0;
        GVariant* root = nullptr;
        g_variant_get(reply, "(u@(ia{sv}av))", &revision, &root);
        Node n = read_node(root);
        g_variant_unref(root);
        g_variant_unref(reply);
        return n;
    }

    // The reply only confirms the event. Its effect comes later and has to be awaited with
    // pump_until.
    void click(int id) {
        GVariant* reply = g_dbus_connection_call_sync(
            connection_, item_sender_.c_str(), menu_path_.c_str(), "com.canonical.dbusmenu", "Event",
            g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
            nullptr, nullptr);
        if (reply) g_variant_unref(reply);
    }

    // Registers, then waits for its first menu.
    void wait_for_item() {
        ASSERT_TRUE(pump_until([&] { return !item_sender_.empty(); }, 30s)) << "the icon never registered";
        ASSERT_TRUE(pump_until(
            [&] {
                // The item can register before its menu can be read, so path and layout are
                // fetched anew each round until they succeed.
                GVariant* v = item_property("Menu");
                if (!v) return false;
                menu_path_ = g_variant_get_string(v, nullptr);
                g_variant_unref(v);
                // Twelve is the complete top level, separators included; a shorter layout counts
                // as unfinished.
                return layout().children.size() == 12;
            },
            20s));
    }

    std::string home_;
    std::unique_ptr<testing_support::PrivateBus> bus_;
    GMainContext* context_ = nullptr;
    GDBusConnection* connection_ = nullptr;
    std::unique_ptr<Child> child_;
    // An empty sender means that nothing has registered yet. item_property needs the first two,
    // layout and click the first and the last.
    std::string item_sender_, item_path_, menu_path_;
};

TEST_F(TrayIcon, ExportsTheIconAndItsMenu) {
    // The watcher must own its name before the program starts and looks for it.
    start_watcher();
    start({"--background"});
    wait_for_item();
    EXPECT_EQ(string_property("Id"), "korvane");
    EXPECT_EQ(string_property("Title"), "Korvane");
    EXPECT_EQ(string_property("Status"), "Active") << "no settings stored: the icon is shown";
    EXPECT_TRUE(fs::is_regular_file(string_property("IconThemePath") + "/" + string_property("IconName") + ".png"));

    Node menu = layout();
    // The positions matter below: 3 is the submenu of recent actions, 8 the launch-at-login switch
    // and 11 the quit item.
    EXPECT_EQ(labels(menu), (std::vector<std::string>{"MCP kapalı", "MCP", "Ajanlar onaylayabilir ve silebilir",
                                                      "Son ajan işlemleri", "-", "Korvane’yi aç", "Yeni fatura", "-",
                                                      "Girişte başlat", "Menü çubuğundan gizle", "-", "Çık"}));
    EXPECT_FALSE(menu.children[0].enabled);
    // 0 is a check mark that is off, unlike -1, which would mean no check mark at all.
    EXPECT_EQ(menu.children[1].toggle, 0);
    EXPECT_EQ(menu.children[8].toggle, 0);
    EXPECT_EQ(labels(menu.children[3]), (std::vector<std::string>{"Henüz işlem yok", "-", "Tümünü gör"}));
    EXPECT_FALSE(menu.children[3].children[0].enabled);

    // Launch at login is switched from the menu only; the rebuilt menu shows it on.
    fs::path entry = home_ + "/.config/autostart/com.melvot.korvane.desktop";
    click(menu.children[8].id);
    EXPECT_TRUE(pump_until([&] { return fs::exists(entry); }, 10s));
    // The layout is read again each round because the earlier Node is a copy. The size test guards
    // index 8 against a failed read.
    EXPECT_TRUE(pump_until([&] {
        auto m = layout();
        return m.children.size() == 12 && m.children[8].toggle == 1;
    }, 10s));

    // "Çık" passes the quit handshake and ends the program with 0.
    click(layout().children[11].id);
    std::optional<int> status;
    // Waiting in 10 ms slices keeps the watcher answering while the program shuts down, and the
    // assignment keeps the exit status for the check below.
    EXPECT_TRUE(pump_until([&] { return (status = child_->wait_for(10ms)).has_value(); }, 20s));
    EXPECT_EQ(status, std::optional<int>(0));
}

TEST_F(TrayIcon, WithoutAStatusIconHostTheProgramStillRuns) {
    start({"--background"});
    // The icon's image is written while it is made; start-up then has to get through the rest.
    fs::path image = home_ + "/.cache/com.melvot.korvane/icons/korvane-symbolic.png";
    EXPECT_TRUE(pump_until([&] { return fs::exists(image); }, 30s));
    // nullopt means the process had not exited within 1.5 seconds.
    EXPECT_EQ(child_->wait_for(1500ms), std::nullopt) << "the program ended without a status-icon host";
    EXPECT_TRUE(child_->running());
}

}  // namespace
