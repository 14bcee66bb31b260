#pragma once
// Items of the user's keyring (Secret Service), addressed by the attributes service and account.
// Every call blocks on D-Bus, and on a locked keyring for as long as its unlock prompt waits for
// the user (at most the unlock prompt wait): call it from a thread of its own, never from the main
// loop or a pool other work shares.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "framework/result.hpp"

namespace secrets {

// Written into the code rather than read from the configuration: items stay findable even if the
// bundle identifier of a build changes.
inline constexpr std::string_view SERVICE = "com.melvot.korvane";

// How long a call waits for the user to answer an unlock prompt before it gives up with
// NoStorageAccess; the prompt is then dismissed.
inline constexpr std::chrono::seconds UNLOCK_PROMPT_WAIT{60};
// For tests, which cannot wait a minute for a prompt nobody answers.
void set_unlock_prompt_wait(std::chrono::milliseconds wait);

enum class ErrorKind { PlatformFailure, NoStorageAccess, NoEntry, BadEncoding, TooLong, Invalid, Ambiguous };

struct KeychainError {
    ErrorKind kind;
    std::string description;
};

std::string_view kind_name(ErrorKind kind);
// "{kind}: {description}" — the web UI matches on the kind names, so they never change.
std::string error_text(const KeychainError& error);

// A handle on one item; holding it does not mean the item exists.
struct Entry {
    std::string service;
    std::string account;
};

template <class T>
using KeychainResult = std::variant<T, KeychainError>;
struct Done {};

// Refuses an empty or non-UTF-8 key with the kind Invalid; the error text is "{kind}: {description}".
framework::Result<Entry> entry(const std::string& key);

// The item's text exactly as stored; NoEntry when there is none, BadEncoding when it is not UTF-8.
KeychainResult<std::string> get_password(const Entry& entry);
// Creates the item or replaces its data. Any bytes are kept as they are.
KeychainResult<Done> set_password(const Entry& entry, std::string_view text);
// NoEntry when there was nothing to delete.
KeychainResult<Done> delete_credential(const Entry& entry);

// The item's text, none when there is no item, or the error text.
framework::Result<std::optional<std::string>> keychain_get(const std::string& key);

}  // namespace secrets
