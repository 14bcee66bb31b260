// The application menu as a GMenu model with one application action per item; accelerators work
// through the application even though no menu bar is drawn (the page draws the window's top).
#include "gtk/impl.hpp"

namespace framework {
namespace {

// "CmdOrCtrl+Shift+Q" -> "<Primary><Shift>q"
std::string gtk_accelerator(const std::string& accelerator) {
    std::string out, key;
    std::size_t start = 0;
    // Each plus sign ends a modifier and whatever follows the last one is the key.
    // "CmdOrCtrl+Shift+Q" gives <Primary>, then <Shift>, then leaves the loop with the key Q. A
    // part that matches none of the modifier names adds nothing to the result.
    while (start <= accelerator.size()) {
        auto plus = accelerator.find('+', start);
        std::string part = accelerator.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        if (plus == std::string::npos) {
            key = part;
            break;
        }
        if (part == "CmdOrCtrl" || part == "CommandOrControl" || part == "Ctrl" || part == "Control" || part == "Cmd")
            out += "<Primary>";
        else if (part == "Shift") out += "<Shift>";
        else if (part == "Alt" || part == "Option") out += "<Alt>";
        start = plus + 1;
    }
    // Only a single character is lowered, so Q becomes q. Longer key names such as F5 or Return
    // keep their spelling, because GDK looks key names up with regard to case.
    if (key.size() == 1) key[0] = static_cast<char>(g_ascii_tolower(key[0]));
    return out + key;
}

// Runs for each chosen item, whether by click or accelerator, with the item's original id and not
// the cleaned action name. Without a menu_handler an application item does nothing.
void activate(const AppHandle& handle, const std::string& id) {
    auto& impl = handle_impl(handle);
    // The stock items do their own work; everything else goes to the application's handler.
    if (id == "framework:quit") {
        handle.request_exit(0);
        return;
    }
    if (id == "framework:hide") {
        for (auto& [label, entry] : impl.windows) gtk_widget_hide(GTK_WIDGET(entry.window));
        return;
    }
    if (impl.menu_handler) impl.menu_handler(handle, id);
}

// Action names allow only ASCII letters, digits, dashes and dots, so any other byte becomes an
// underscore: "framework:quit" gives "menu-framework_quit". Ids that differ only in replaced
// characters end up sharing one action.
std::string action_name(const std::string& id) {
    std::string name = "menu-";
    for (char c : id) name += (g_ascii_isalnum(c) || c == '-' || c == '.') ? c : '_';
    return name;
}

// Collects items in a section and hands it to the menu at each separator and once more at the end,
// since GMenu draws separators between sections. Submenus recurse with a model of their own. Each
// append takes its own reference, so the local one is dropped right after.
void add_items(AppHandle handle, GMenu* menu, const std::vector<MenuItem>& items) {
    auto& impl = handle_impl(handle);
    GMenu* section = g_menu_new();
    for (const auto& item : items) {
        if (item.separator) {
            g_menu_append_section(menu, nullptr, G_MENU_MODEL(section));
            g_object_unref(section);
            section = g_menu_new();
            continue;
        }
        if (item.is_submenu()) {
            GMenu* sub = g_menu_new();
            add_items(handle, sub, item.submenu);
            g_menu_append_submenu(section, item.title.c_str(), G_MENU_MODEL(sub));
            g_object_unref(sub);
            continue;
        }
        std::string action = action_name(item.id);
        // Setting a menu again meets actions from the earlier one. They are kept, so that an id
        // has one action and one connected handler; only what follows this block is renewed.
        if (!g_action_map_lookup_action(G_ACTION_MAP(impl.gtk_app), action.c_str())) {
            GSimpleAction* simple = g_simple_action_new(action.c_str(), nullptr);
            struct Target {
                AppHandle handle;
                std::string id;
            };
            g_signal_connect_data(
                simple, "activate",
                G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
                    auto* target = static_cast<Target*>(data);
                    activate(target->handle, target->id);
                }),
                new Target{handle, item.id}, +[](gpointer data, GClosure*) { delete static_cast<Target*>(data); },
                GConnectFlags(0));
            g_action_map_add_action(G_ACTION_MAP(impl.gtk_app), G_ACTION(simple));
            g_object_unref(simple);
        }
        auto* action_ptr = G_SIMPLE_ACTION(g_action_map_lookup_action(G_ACTION_MAP(impl.gtk_app), action.c_str()));
        g_simple_action_set_enabled(action_ptr, item.enabled);
        // GtkApplication exposes its own actions under the "app" prefix, so both the menu entry
        // and the accelerator must name the action this way, as in "app.menu-framework_quit".
        std::string detailed = "app." + action;
        g_menu_append(section, item.title.c_str(), detailed.c_str());
        if (!item.accelerator.empty()) {
            std::string accel = gtk_accelerator(item.accelerator);
            // GTK expects a list that ends with a null pointer. It replaces the accelerators set
            // for this action before.
            const char* accels[] = {accel.c_str(), nullptr};
            gtk_application_set_accels_for_action(impl.gtk_app, detailed.c_str(), accels);
        }
    }
    g_menu_append_section(menu, nullptr, G_MENU_MODEL(section));
    g_object_unref(section);
}

}  // namespace

// Builds a whole new model and swaps it in, so it can run repeatedly. It calls GTK directly and
// therefore belongs on the main thread; set_menu takes it there.
void install_app_menu(AppHandle handle, const Menu& menu) {
    auto& impl = handle_impl(handle);
    GMenu* model = g_menu_new();
    add_items(handle, model, menu.items);
    gtk_application_set_menubar(impl.gtk_app, G_MENU_MODEL(model));
    g_object_unref(model);
}

Result<void> AppHandle::set_menu(const Menu& menu) const {
    if (!impl_->gtk_app) return fail("the application is not running");
    // The closure holds copies of the handle and the menu, because it may run after the caller's
    // objects are gone.
    AppHandle self = *this;
    return run_on_main([self, menu] { install_app_menu(self, menu); });
}

// Holds one handler: a later call replaces the earlier one. activate reads it at the moment of the
// choice, so it may be set before or after the menu is installed.
void AppHandle::on_menu_event(std::function<void(const AppHandle&, const std::string& id)> handler) const {
    impl_->menu_handler = std::move(handler);
}

Menu default_app_menu(const std::string& product_name) {
    MenuItem app_menu;
    app_menu.title = product_name;
    MenuItem hide;
    hide.id = "framework:hide";
    hide.title = "Hide " + product_name;
    hide.accelerator = "CmdOrCtrl+H";
    MenuItem quit;
    quit.id = "framework:quit";
    quit.title = "Quit";
    // The list copies its items, so hide and quit must be filled in by now. In add_items the
    // separator turns them into two sections.
    app_menu.submenu = {hide, MenuItem::sep(), quit};

    MenuItem edit;
    edit.title = "Edit";
    for (auto [id, title] : {std::pair{"framework:undo", "Undo"}, {"framework:redo", "Redo"}, {"framework:cut", "Cut"},
                             {"framework:copy", "Copy"}, {"framework:paste", "Paste"},
                             {"framework:select-all", "Select All"}}) {
        MenuItem item;
        item.id = id;
        item.title = title;
        edit.submenu.push_back(item);
    }
    MenuItem window;
    window.title = "Window";
    MenuItem minimize;
    minimize.id = "framework:minimize";
    minimize.title = "Minimize";
    window.submenu = {minimize};
    return Menu{{app_menu, edit, window}};
}

}  // namespace framework
