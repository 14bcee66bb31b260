// Launch at login as an XDG autostart entry whose Exec starts the program hidden.
#include "framework/autostart.hpp"

#include <glib.h>

namespace framework {
namespace {

constexpr const char* kGroup = "Desktop Entry";

std::string glib_error(GError*& error, const char* fallback) {
    std::string message = error ? error->message : fallback;
    g_clear_error(&error);
    return message;
}

class XdgAutostart final : public Autostart {
public:
    XdgAutostart(std::string identifier, std::string name, std::filesystem::path executable,
                 std::filesystem::path config_dir)
        : name_(std::move(name)),
          executable_(std::move(executable)),
          path_(config_dir / "autostart" / (identifier + ".desktop")) {}

    Result<bool> is_enabled() override {
        std::error_code ec;
        if (!std::filesystem::exists(path_, ec)) return false;
        GKeyFile* file = g_key_file_new();
        GError* error = nullptr;
        if (!g_key_file_load_from_file(file, path_.c_str(), G_KEY_FILE_NONE, &error)) {
            g_key_file_free(file);
            return fail(glib_error(error, "could not read the autostart entry"));
        }
        bool hidden = g_key_file_get_boolean(file, kGroup, "Hidden", nullptr);
        g_key_file_free(file);
        return !hidden;
    }

    Result<void> enable() override {
        if (executable_.empty() || !executable_.is_absolute()) return fail("could not find the program's path");
        // A desktop entry is UTF-8 text: such a path could be written, but nothing would launch it.
        const std::string& path = executable_.native();
        if (!g_utf8_validate(path.data(), static_cast<gssize>(path.size()), nullptr)) {
            gchar* shown = g_strescape(path.c_str(), "");
            std::string message = std::string("cannot launch at login: the program's path \"") + shown +
                                  "\" is not UTF-8";
            g_free(shown);
            return fail(message);
        }
        GKeyFile* file = g_key_file_new();
        g_key_file_set_string(file, kGroup, "Type", "Application");
        g_key_file_set_string(file, kGroup, "Name", name_.c_str());
        // set_string adds the file format's own escapes on top of the Exec quoting.
        g_key_file_set_string(file, kGroup, "Exec", autostart_exec(executable_).c_str());
        g_key_file_set_boolean(file, kGroup, "NoDisplay", TRUE);
        g_key_file_set_boolean(file, kGroup, "X-GNOME-Autostart-enabled", TRUE);
        gsize length = 0;
        char* text = g_key_file_to_data(file, &length, nullptr);
        g_key_file_free(file);
        std::error_code ec;
        std::filesystem::create_directories(path_.parent_path(), ec);
        if (ec) {
            g_free(text);
            return fail("could not create " + path_.parent_path().string() + ": " + ec.message());
        }
        GError* error = nullptr;
        // A temporary sibling, synced, then renamed over the entry.
        bool written = g_file_set_contents_full(path_.c_str(), text, static_cast<gssize>(length),
                                                G_FILE_SET_CONTENTS_CONSISTENT, 0644, &error);
        g_free(text);
        if (!written) return fail(glib_error(error, "could not write the autostart entry"));
        return {};
    }

    Result<void> disable() override {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
        if (ec) return fail("could not remove " + path_.string() + ": " + ec.message());
        return {};
    }

private:
    std::string name_;
    std::filesystem::path executable_;
    std::filesystem::path path_;
};

}  // namespace

std::string autostart_exec(const std::filesystem::path& executable) {
    // Inside double quotes the Exec key reserves ", `, $ and \; % starts a field code anywhere.
    const std::string& path = executable.native();
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    // GIO and systemd look the program word up before they turn "%%" back into "%", so a path
    // holding a percent sign is handed to the shell as an argument instead of being that word.
    if (path.find('%') != std::string::npos) return "/bin/sh -c \"exec \\\"\\$0\\\" --background\" " + quoted;
    return quoted + " --background";
}

std::unique_ptr<Autostart> make_xdg_autostart(std::string identifier, std::string product_name,
                                              std::filesystem::path executable, std::filesystem::path config_dir) {
    return std::make_unique<XdgAutostart>(std::move(identifier), std::move(product_name), std::move(executable),
                                          std::move(config_dir));
}

}  // namespace framework
