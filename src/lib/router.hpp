#pragma once
#include "framework/app.hpp"

namespace korvane_lib {

// The one dispatcher of the application's commands. True when the name is one of them (the
// invocation is then answered, now or later); false leaves the call to the framework's not-found.
bool route(const framework::AppHandle& app, framework::Invocation inv);

}  // namespace korvane_lib
