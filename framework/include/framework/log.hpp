#pragma once
// The one logging facade. Korvane installs no sink and keeps the filter off, so nothing is written;
// tests install a sink to see what a module reported.
#include <functional>
#include <string_view>

namespace framework::log {

enum class Level { error, warn, info };

using Sink = std::function<void(Level, std::string_view target, std::string_view message)>;

// Replaces the sink; an empty function removes it. Safe from any thread.
void set_sink(Sink sink);

void write(Level level, std::string_view target, std::string_view message);

inline void error(std::string_view target, std::string_view message) { write(Level::error, target, message); }
inline void warn(std::string_view target, std::string_view message) { write(Level::warn, target, message); }
inline void info(std::string_view target, std::string_view message) { write(Level::info, target, message); }

}  // namespace framework::log
