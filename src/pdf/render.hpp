#pragma once
// HTML to one tall PDF page, rendered off screen by WebKit on the main thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "framework/app.hpp"
#include "framework/result.hpp"

namespace pdf {

using Done = std::function<void(framework::Result<framework::Bytes>)>;

// The document is laid out this many CSS pixels wide and drawn PAGE_WIDTH points wide.
inline constexpr double LAYOUT_WIDTH = 840;
inline constexpr double PAGE_WIDTH = 595;
inline constexpr double MIN_PAGE_HEIGHT = 842;

// Far beyond any invoice; a larger document would only tie up the web process for its memory.
inline constexpr std::size_t MAX_HTML_BYTES = 8 * 1024 * 1024;

// Points of the one page for a document height in CSS pixels: never shorter than A4.
double page_height(double css_height);

// Refuses a document larger than MAX_HTML_BYTES, or one holding a NUL byte, which the web view
// would take as the end of the text.
framework::Result<void> check_document(const std::string& html);

// Starts one rendering and returns its id at once; done is later called exactly once on the main
// thread, unless cancel() came first. Document scripts never run, nothing is loaded from outside
// the document and it is never navigated away from. Called off the main thread, or with a
// document check_document refuses, it calls done at once with an error and returns 0.
std::uint64_t render(const std::string& html, Done done);

// Main thread. Drops the rendering's callback unanswered and releases its web view and web
// process. Unknown or finished ids are ignored.
void cancel(std::uint64_t id);

// Main thread. Renderings started and not yet finished or cancelled.
std::size_t renderings_in_flight();

}  // namespace pdf
