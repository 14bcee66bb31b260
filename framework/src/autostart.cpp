// Launch at login as an XDG autostart entry whose Exec starts the program hidden.
#include <glib.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <sstream>

#include "framework/app.hpp"

namespace framework {
namespace {

std::filesystem::path entry_path(const std::string& identifier) {
    return std::filesystem::path(g_get_user_config_dir()) / "autostart" / (identifier + ".desktop");
}

// Quoted for the Exec key of a desktop entry: inside double quotes, backslash, quote, backtick and
// dollar are escaped; the file format then escapes the backslashes once more.
std::string exec_quote(const std::string& path) {
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += "\\\\";
        quoted += c;
    }
    return quoted + "\"";
}

class XdgAutostart final : public Autostart {
public:
    XdgAutostart(std::string identifier, std::string name) : identifier_(std::move(identifier)), name_(std::move(name)) {}

    Result<bool> is_enabled() override {
        auto path = entry_path(identifier_);
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) return false;
        GKeyFile* file = g_key_file_new();
        GError* error = nullptr;
        bool loaded = g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, &error);
        if (!loaded) {
            std::string message = error ? error->message : "could not read the autostart entry";
            g_clear_error(&error);
            g_key_file_free(file);
            return fail(message);
        }
        bool hidden = g_key_file_get_boolean(file, "Desktop Entry", "Hidden", nullptr);
        g_key_file_free(file);
        return !hidden;
    }

    Result<void> enable() override {
        char buffer[PATH_MAX];
        ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (n <= 0) return fail("could not find the program's path");
        std::string exe(buffer, static_cast<std::size_t>(n));
        std::ostringstream entry;
        entry << "[Desktop Entry]\nType=Application\nName=" << name_ << "\nExec=" << exec_quote(exe)
              << " --background\nX-GNOME-Autostart-enabled=true\nNoDisplay=true\n";
        auto path = entry_path(identifier_);
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        if (ec) return fail(ec.message());
        GError* error = nullptr;
        std::string text = entry.str();
        // g_file_set_contents writes a temporary, syncs and renames.
        if (!g_file_set_contents(path.c_str(), text.c_str(), static_cast<gssize>(text.size()), &error)) {
            std::string message = error ? error->message : "could not write the autostart entry";
            g_clear_error(&error);
            return fail(message);
        }
        return {};
    }

    Result<void> disable() override {
        std::error_code ec;
        std::filesystem::remove(entry_path(identifier_), ec);
        if (ec) return fail(ec.message());
        return {};
    }

private:
    std::string identifier_;
    std::string name_;
};

}  // namespace

std::unique_ptr<Autostart> make_xdg_autostart(std::string identifier, std::string product_name) {
    return std::make_unique<XdgAutostart>(std::move(identifier), std::move(product_name));
}

}  // namespace framework
