#pragma once
// The web UI compiled into the program. Defined by the source that the build generates from the
// dist directory (library korvane_embedded_assets); tests link a table made from their fixtures.
#include "framework/context.hpp"

namespace korvane_context {

const framework::EmbeddedAssets& embedded_assets();

}  // namespace korvane_context
