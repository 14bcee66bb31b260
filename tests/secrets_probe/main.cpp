// Runs the vault commands once in a process of its own, so that a test can give it a session bus
// of its choosing. Prints one line per command: "ok" or the error text.
#include <cstdio>

#include "secrets/vault.hpp"

int main() {
    secrets::VaultStore store;
    auto read = secrets::vault_read(store);
    std::printf("%s\n", read ? "ok" : read.error().c_str());
    auto write = secrets::vault_write(store, "{\"gib\":\"sifre\"}");
    std::printf("%s\n", write ? "ok" : write.error().c_str());
    auto removed = secrets::secret_delete("probe");
    std::printf("%s\n", removed ? "ok" : removed.error().c_str());
    return 0;
}
