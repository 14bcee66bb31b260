#pragma once
// The vault document (portal passwords and open portal sessions, as JSON text of the web UI) and
// the bodies of the four vault and secret commands. The text is moved, never parsed.
#include <optional>
#include <string>

#include "framework/result.hpp"

namespace secrets {

// Where the vault document lives: one keyring item with the account "vault". The only store the
// program builds; registered as a managed singleton before the window loads.
struct VaultStore {
    static constexpr const char* ACCOUNT = "vault";
    // None when no vault item exists yet.
    framework::Result<std::optional<std::string>> read() const;
    // Creates the item or replaces its data. A failure leaves the previous item as it was.
    framework::Result<void> write(const std::string& text) const;
};

// Command bodies. Answers: the text as a JSON string, or null for none / void; the error text is
// the command's error message.
framework::Result<std::optional<std::string>> vault_read(const VaultStore& store);
framework::Result<void> vault_write(const VaultStore& store, const std::string& json);
framework::Result<std::optional<std::string>> secret_get(const std::string& key);
// A missing item counts as deleted, so deleting twice is harmless.
framework::Result<void> secret_delete(const std::string& key);

}  // namespace secrets
