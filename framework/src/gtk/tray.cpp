// The status icon on AppIndicator (StatusNotifierItem with a dbusmenu-exported GtkMenu). The image
// is written to an icon directory of the application, since the protocol names icons rather than
// carrying them.
#include <libayatana-appindicator/app-indicator.h>

#include <cstdio>

#include "framework/log.hpp"
#include "framework/tray.hpp"
#include "gtk/impl.hpp"

namespace framework {

struct TrayIcon::Impl {
    AppHandle app;
    TrayIconOptions options;
    AppIndicator* indicator = nullptr;  // main thread only
    GtkWidget* menu = nullptr;          // main thread only
    std::string icon_dir;
};

namespace {

struct ItemTarget {
    std::shared_ptr<TrayIcon::Impl> icon;
    std::string id;
};

void on_item_activate(GtkMenuItem*, gpointer data) {
    auto* target = static_cast<ItemTarget*>(data);
    if (target->icon->options.on_menu_event) target->icon->options.on_menu_event(target->icon->app, target->id);
}

void free_target(gpointer data, GClosure*) { delete static_cast<ItemTarget*>(data); }

GtkWidget* build_menu(const std::shared_ptr<TrayIcon::Impl>& icon, const std::vector<MenuItem>& items) {
    GtkWidget* menu = gtk_menu_new();
    for (const auto& item : items) {
        GtkWidget* widget;
        if (item.separator) {
            widget = gtk_separator_menu_item_new();
        } else if (item.is_submenu()) {
            widget = gtk_menu_item_new_with_label(item.title.c_str());
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), build_menu(icon, item.submenu));
            gtk_widget_set_sensitive(widget, item.enabled);
        } else {
            if (item.checkable) {
                widget = gtk_check_menu_item_new_with_label(item.title.c_str());
                // Set before the handler is connected, so building never reports a choice.
                gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item.checked);
            } else {
                widget = gtk_menu_item_new_with_label(item.title.c_str());
            }
            gtk_widget_set_sensitive(widget, item.enabled);
            g_signal_connect_data(widget, "activate", G_CALLBACK(on_item_activate), new ItemTarget{icon, item.id},
                                  free_target, GConnectFlags(0));
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
    }
    gtk_widget_show_all(menu);
    return menu;
}

Result<void> check_png(const Bytes& png) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!loader) return fail("no PNG loader");
    GError* error = nullptr;
    bool ok = gdk_pixbuf_loader_write(loader, png.data(), png.size(), &error) &&
              gdk_pixbuf_loader_close(loader, &error) && gdk_pixbuf_loader_get_pixbuf(loader);
    std::string message = error ? error->message : "the icon image is not a PNG";
    g_clear_error(&error);
    if (!ok) gdk_pixbuf_loader_close(loader, nullptr);
    g_object_unref(loader);
    if (!ok) return fail("invalid icon image: " + message);
    return {};
}

std::string icon_name(const TrayIconOptions& options) {
    // Hosts recolour symbolic icons to fit the panel, the counterpart of a template image.
    return options.template_image ? options.id + "-symbolic" : options.id;
}

}  // namespace

TrayIcon::TrayIcon(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

Result<void> TrayIcon::set_menu(const Menu& menu) const {
    auto icon = impl_;
    return icon->app.run_on_main([icon, menu] {
        // Our own reference on each menu: the indicator drops its reference to the previous menu as
        // soon as it is given the new one, which would free it under the idle destroy below.
        GtkWidget* built = GTK_WIDGET(g_object_ref_sink(build_menu(icon, menu.items)));
        GtkWidget* previous = icon->menu;
        icon->menu = built;
        app_indicator_set_menu(icon->indicator, GTK_MENU(built));
        // A choice in the previous menu may be what caused this rebuild: it goes once that is done.
        if (previous)
            g_idle_add(+[](gpointer menu) -> gboolean {
                gtk_widget_destroy(GTK_WIDGET(menu));
                g_object_unref(menu);
                return G_SOURCE_REMOVE;
            }, previous);
    });
}

Result<void> TrayIcon::set_visible(bool visible) const {
    auto icon = impl_;
    return icon->app.run_on_main([icon, visible] {
        // A passive item without a menu would be refused by hosts; the first menu comes first.
        app_indicator_set_status(icon->indicator, visible && icon->menu ? APP_INDICATOR_STATUS_ACTIVE
                                                                         : APP_INDICATOR_STATUS_PASSIVE);
    });
}

Result<TrayIcon> create_tray_icon(const AppHandle& app, TrayIconOptions options) {
    if (!app.on_main_thread()) return fail("the menu-bar icon must be created on the main thread");
    if (options.id.empty()) return fail("the menu-bar icon needs an id");
    if (auto png = check_png(options.png); !png) return fail(png.error());

    // One fixed place per application, rewritten at every start, so no run leaves files behind.
    std::string icon_dir = std::string(g_get_user_cache_dir()) + "/" + app.info().identifier + "/icons";
    if (g_mkdir_with_parents(icon_dir.c_str(), 0700) != 0) return fail("could not create " + icon_dir);
    std::string name = icon_name(options);
    std::string file = icon_dir + "/" + name + ".png";
    GError* error = nullptr;
    if (!g_file_set_contents(file.c_str(), reinterpret_cast<const char*>(options.png.data()),
                             static_cast<gssize>(options.png.size()), &error)) {
        std::string message = error ? error->message : "could not write the icon image";
        g_clear_error(&error);
        return fail(message);
    }

    auto icon = std::make_shared<TrayIcon::Impl>(TrayIcon::Impl{app, std::move(options), nullptr, nullptr, icon_dir});
    icon->indicator = app_indicator_new_with_path(icon->options.id.c_str(), name.c_str(),
                                                  APP_INDICATOR_CATEGORY_APPLICATION_STATUS, icon_dir.c_str());
    if (!icon->indicator) return fail("could not create the menu-bar icon");
    app_indicator_set_title(icon->indicator, icon->options.tooltip.c_str());
    app_indicator_set_status(icon->indicator, APP_INDICATOR_STATUS_PASSIVE);

    if (icon->options.on_pointer_enter && icon->options.pointer_interval.count() > 0) {
        auto interval = static_cast<guint>(icon->options.pointer_interval.count());
        g_timeout_add_full(
            G_PRIORITY_DEFAULT, interval,
            +[](gpointer data) -> gboolean {
                auto& icon = *static_cast<std::shared_ptr<TrayIcon::Impl>*>(data);
                icon->options.on_pointer_enter(icon->app);
                return G_SOURCE_CONTINUE;
            },
            new std::shared_ptr<TrayIcon::Impl>(icon),
            +[](gpointer data) { delete static_cast<std::shared_ptr<TrayIcon::Impl>*>(data); });
    }
    return TrayIcon(icon);
}

}  // namespace framework
