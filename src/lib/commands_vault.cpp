// The vault and secret commands: keychain work runs on threads of its own, never on a worker nor
// the blocking pool, since an unlock prompt may keep a call waiting on the user.
// Work lambdas are named before co_await: g++ 12 destroys a capturing lambda temporary of a co_await
// expression twice.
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
    auto work = [store] { return secrets::vault_read(*store); };
    answer(inv, co_await app.runtime().own_thread(std::move(work)));
}

awaitable<void> vault_write(AppHandle app, Invocation inv) {
    auto* store = app.try_state<secrets::VaultStore>();
    if (!store) co_return inv.reject(framework::invalid_argument(inv.command(), "store", "state not managed"));
    auto json = args::string(inv, "json");
    if (!json) co_return inv.reject(json.error());
    auto work = [store, text = *json] { return secrets::vault_write(*store, text); };
    answer(inv, co_await app.runtime().own_thread(std::move(work)));
}

awaitable<void> secret_get(AppHandle app, Invocation inv) {
    auto key = args::string(inv, "key");
    if (!key) co_return inv.reject(key.error());
    auto work = [k = *key] { return secrets::secret_get(k); };
    answer(inv, co_await app.runtime().own_thread(std::move(work)));
}

awaitable<void> secret_delete(AppHandle app, Invocation inv) {
    auto key = args::string(inv, "key");
    if (!key) co_return inv.reject(key.error());
    auto work = [k = *key] { return secrets::secret_delete(k); };
    answer(inv, co_await app.runtime().own_thread(std::move(work)));
}

}  // namespace korvane_lib::commands
