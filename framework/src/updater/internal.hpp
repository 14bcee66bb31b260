#pragma once
// Shared by the updater's translation units.
#include "framework/updater.hpp"

namespace framework::updater {

bool is_https(const std::string& url);
Result<Bytes> fetch(const Settings& settings, const std::string& url, std::uint64_t limit, const OnEvent* on_event);
Result<Bytes> fetch_manifest(const Settings& settings, const std::string& url);

}  // namespace framework::updater
