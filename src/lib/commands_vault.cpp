// The vault and secret commands: keychain work happens on the blocking pool, never on a worker.
#include "lib/args.hpp"
#include "lib/commands.hpp"
#include "secrets/vault.hpp"

namespace korvane_lib::commands {
namespace {

framework::Json text_or_null(const std::optional<std::string>& text) {
    return text ? framework::Json(*text) : framework::Json(nullptr);
}

template <class T>
void answer(const Invocation& inv, const framework::Result<T>& result) {
    if (!result) return inv.reject(result.error());
    if constexpr (std::is_void_v<T>) inv.resolve(nullptr);
    else inv.resolve(text_or_null(*result));
}

}  // namespace

awaitable<void> vault_read(AppHandle app, Invocation inv) {
    auto* store = app.try_state<secrets::VaultStore>();
    if (!store) co_return inv.reject(framework::invalid_argument(inv.command(), "store", "state not managed"));
    answer(inv, co_await app.runtime().blocking([store] { return secrets::vault_read(*store); }));
}

awaitable<void> vault_write(AppHandle app, Invocation inv) {
    auto* store = app.try_state<secrets::VaultStore>();
    if (!store) co_return inv.reject(framework::invalid_argument(inv.command(), "store", "state not managed"));
    auto json = args::string(inv, "json");
    if (!json) co_return inv.reject(json.error());
    answer(inv, co_await app.runtime().blocking([store, text = *json] { return secrets::vault_write(*store, text); }));
}

awaitable<void> secret_get(AppHandle app, Invocation inv) {
    auto key = args::string(inv, "key");
    if (!key) co_return inv.reject(key.error());
    answer(inv, co_await app.runtime().blocking([k = *key] { return secrets::secret_get(k); }));
}

awaitable<void> secret_delete(AppHandle app, Invocation inv) {
    auto key = args::string(inv, "key");
    if (!key) co_return inv.reject(key.error());
    answer(inv, co_await app.runtime().blocking([k = *key] { return secrets::secret_delete(k); }));
}

}  // namespace korvane_lib::commands
