#pragma once
// The asynchronous side of the command html_to_pdf: hands the rendering to the main thread and
// waits for it, at most 30 seconds.
#include <chrono>
#include <functional>
#include <string>

#include "framework/app.hpp"
#include "framework/result.hpp"
#include "framework/runtime.hpp"

namespace pdf {

// Schedules fn on the main thread; a failure carries the framework's error text.
using PostToMain = std::function<framework::Result<void>(std::function<void()> fn)>;

inline constexpr std::chrono::seconds RENDER_LIMIT{30};

// Runs on the runtime. Errors: the renderer's text, "PDF rendering timed out" (the rendering is
// then torn down), "PDF rendering stopped" (the result callback was dropped unanswered), or the
// text of a failed post_to_main.
framework::awaitable<framework::Result<framework::Bytes>> html_to_pdf(
    PostToMain post_to_main, std::string html, std::chrono::steady_clock::duration limit = RENDER_LIMIT);

}  // namespace pdf
