/*
 * Maps the vault and secret commands onto keychain items, the vault document being the one stored
 * under ACCOUNT. Writing and deleting first open a handle with entry, and a failure at either step
 * returns as the Result's error.
 */
#include "secrets/vault.hpp"

#include "secrets/keychain.hpp"

namespace secrets {

framework::Result<std::optional<std::string>> VaultStore::read() const { return keychain_get(ACCOUNT); }

framework::Result<void> VaultStore::write(const std::string& text) const {
    auto handle = entry(ACCOUNT);
    if (!handle) return framework::fail(handle.error());
    auto stored = set_password(*handle, text);
    if (auto* error = std::get_if<KeychainError>(&stored)) return framework::fail(error_text(*error));
    return {};
}

framework::Result<std::optional<std::string>> vault_read(const VaultStore& store) { return store.read(); }

framework::Result<void> vault_write(const VaultStore& store, const std::string& json) { return store.write(json); }

framework::Result<std::optional<std::string>> secret_get(const std::string& key) { return keychain_get(key); }

framework::Result<void> secret_delete(const std::string& key) {
    auto handle = entry(key);
    if (!handle) return framework::fail(handle.error());
    auto deleted = delete_credential(*handle);
    // get_if gives null when the variant holds no KeychainError, so kind is read only after that
    // test. NoEntry falls through to success.
    if (auto* error = std::get_if<KeychainError>(&deleted); error && error->kind != ErrorKind::NoEntry)
        return framework::fail(error_text(*error));
    return {};
}

}  // namespace secrets
