#pragma once
// Runs one validated tool call on the tool host: a slot of eight, a deadline for the whole call,
// at most two attempts, each after a bounded wait for the host to be ready.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "framework/json.hpp"
#include "framework/runtime.hpp"
#include "mcp/shared.hpp"

namespace mcp::server {

// Call ids run from 1 through the life of the process, across server restarts.
inline std::atomic<std::uint64_t> NEXT_CALL_ID{1};

inline constexpr std::string_view BUSY = "Korvane aynı anda çok fazla istek aldı. Biraz bekleyip tekrar dene.";
inline constexpr std::string_view NOT_READY =
    "Korvane şu an araç çalıştıramıyor: pencere yeniden yükleniyor ya da açılıyor. İşlem yapılmadı, biraz sonra tekrar dene.";
inline constexpr std::string_view NO_ANSWER_SAFE =
    "Korvane zamanında yanıt vermedi. Bu araç bir şey değiştirmez, tekrar deneyebilirsin.";
inline constexpr std::string_view NOT_HANDED_OVER = "Korvane bu aracı çalıştıramadı. İşlem yapılmadı, tekrar dene.";
inline constexpr std::string_view NO_ANSWER_CHECK =
    "Korvane zamanında yanıt vermedi. İşlem yine de tamamlanmış olabilir: tekrar denemeden önce {} kontrol et.";
inline constexpr std::string_view RELOADED_CHECK =
    "Korvane işlem sürerken yeniden yüklendi. İşlem tamamlanmış olabilir: tekrar denemeden önce {} kontrol et.";
inline constexpr std::string_view DEFAULT_CHECK = "Korvane’de";

// The host's result unchanged, or one of the runner's own tool errors. Dropping the coroutine
// (cancellation) cancels a dispatched, unanswered call and gives the slot back.
framework::awaitable<framework::Json> run_tool(std::shared_ptr<Shared> shared, std::string name,
                                               framework::Json arguments);

}  // namespace mcp::server
