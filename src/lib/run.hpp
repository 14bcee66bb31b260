#pragma once

namespace korvane_lib {

// Assembles the application on the framework and hands the main thread to its event loop.
[[noreturn]] void run();

}  // namespace korvane_lib
