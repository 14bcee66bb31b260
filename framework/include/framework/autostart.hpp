#pragma once
// Launch at login as an XDG autostart entry that starts the program with "--background".
#include <filesystem>
#include <memory>
#include <string>

#include "framework/app.hpp"

namespace framework {

// The entry lives at <config_dir>/autostart/<identifier>.desktop; it counts as enabled while it
// exists and is not marked Hidden.
std::unique_ptr<Autostart> make_xdg_autostart(std::string identifier, std::string product_name,
                                              std::filesystem::path executable, std::filesystem::path config_dir);

// The Exec value: the quoted absolute program path and the one argument "--background".
std::string autostart_exec(const std::filesystem::path& executable);

}  // namespace framework
