#pragma once
// The generated application context: identity, the window "main", the page policy, the permission
// table and the updater settings, all fixed when the program is built.
#include "context/embedded_assets.hpp"
#include "framework/context.hpp"

namespace korvane_context {

// The context around a given asset table; reads no file, environment variable or setting.
framework::Context build(const framework::EmbeddedAssets& assets);

// The context around the program's own embedded web UI (needs korvane_embedded_assets linked).
inline framework::Context build() { return build(embedded_assets()); }

}  // namespace korvane_context
