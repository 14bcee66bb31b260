/*
 * Reads, writes and deletes text items in the Secret Service through libsecret's blocking calls.
 * The three operations pass a small body to with_single_item, which connects, searches, insists on
 * at most one match and hands over the item or null. A Deadline made at its start bounds these
 * steps together: its timer fires on a shared background thread and cancels the blocked call.
 * GError failures become a KeychainError, which keychain_get flattens into text for its caller.
 */
#include "secrets/keychain.hpp"

#include <libsecret/secret.h>

#include <atomic>
#include <memory>
#include <thread>

namespace secrets {
namespace {

// Atomic because calls on several threads may read it while set_unlock_prompt_wait writes it. The
// 60 s default is held as 60000.
std::atomic<std::chrono::milliseconds::rep> prompt_wait_ms{std::chrono::milliseconds(UNLOCK_PROMPT_WAIT).count()};

// The deadlines of all calls fire on one thread running a loop of its own. libsecret answers a
// cancelled prompt by dismissing it from the cancelling thread and waits for the reply there, so
// that thread must be one whose loop turns.
GMainContext* deadline_context() {
    // Built once on first use, even when several threads arrive together. The context and its
    // detached thread then stay for the rest of the process, so a later Deadline can attach at any
    // time.
    static GMainContext* context = [] {
        GMainContext* c = g_main_context_new();
        std::thread([c] {
            // Makes c the default context for asynchronous GIO work begun on this thread, so
            // replies to calls made while cancelling are dispatched by this loop.
            g_main_context_push_thread_default(c);
            GMainLoop* loop = g_main_loop_new(c, FALSE);
            g_main_loop_run(loop);
        }).detach();
        return c;
    }();
    return context;
}

// One keychain call's bound: once it passes, whatever the call waits for (in practice an unlock
// prompt nobody answers) is cancelled.
class Deadline {
public:
    Deadline() : cancellable_(g_cancellable_new()) {
        source_ = g_timeout_source_new(static_cast<guint>(prompt_wait_ms.load()));
        // The source holds its own reference to the cancellable, so a callback already running
        // while the Deadline is destroyed still has a live object. GLib drops that reference
        // through g_object_unref when the source lets go of its callback.
        g_source_set_callback(
            source_,
            [](gpointer cancellable) -> gboolean {
                g_cancellable_cancel(G_CANCELLABLE(cancellable));
                return G_SOURCE_REMOVE;
            },
            g_object_ref(cancellable_), g_object_unref);
        g_source_attach(source_, deadline_context());
    }
    ~Deadline() {
        // Stops the timer before the references held here are dropped; unref alone would leave the
        // source attached to its context until it fired.
        g_source_destroy(source_);
        g_source_unref(source_);
        g_object_unref(cancellable_);
    }
    // A copy would release the same source and cancellable twice.
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    GCancellable* cancellable() const { return cancellable_; }
    // Nothing but the timer cancels this object here, so cancelled means the time ran out.
    bool passed() const { return g_cancellable_is_cancelled(cancellable_); }

private:
    GCancellable* cancellable_;
    GSource* source_;
};

KeychainError prompt_unanswered() {
    return {ErrorKind::NoStorageAccess, "the keyring is locked and its unlock prompt was not answered within " +
                                            std::to_string(prompt_wait_ms.load()) + " ms"};
}

// The generic schema; not matching its name keeps every item with our two attributes findable
// whatever tool created it.
const SecretSchema* schema() {
    static const SecretSchema generic = {
        "org.freedesktop.Secret.Generic",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
    };
    return &generic;
}

struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
struct ObjectUnref {
    void operator()(gpointer o) const { g_object_unref(o); }
};
struct TableUnref {
    void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};
struct ValueUnref {
    void operator()(SecretValue* v) const { secret_value_unref(v); }
};
struct ItemList {
    GList* items = nullptr;
    ~ItemList() { g_list_free_full(items, g_object_unref); }
    std::size_t size() const { return g_list_length(items); }
    // Needs a non-empty list, since items is null when nothing matched. The pointer is borrowed
    // and must not be used after the list is gone.
    SecretItem* first() const { return SECRET_ITEM(items->data); }
};
using ServicePtr = std::unique_ptr<SecretService, ObjectUnref>;

// D-Bus strings must be UTF-8; a NUL byte is valid UTF-8 but ends g_utf8_validate, so the text
// is checked piece by piece between NULs.
bool utf8_valid(std::string_view text) {
    while (true) {
        // For "a", NUL, "b" the loop checks "a" and then "b"; a trailing NUL leaves an empty last
        // piece, which passes. Without a NUL, npos makes substr take the whole rest.
        auto nul = text.find('\0');
        auto piece = text.substr(0, nul);
        if (!g_utf8_validate(piece.data(), static_cast<gssize>(piece.size()), nullptr)) return false;
        if (nul == std::string_view::npos) return true;
        text.remove_prefix(nul + 1);
    }
}

bool means_no_service(const GError* e) {
    // Error codes are numbered per domain, so the code means something only after the domain is
    // known.
    if (e->domain == G_DBUS_ERROR) {
        switch (e->code) {
            case G_DBUS_ERROR_SERVICE_UNKNOWN:
            case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
            case G_DBUS_ERROR_NO_SERVER:
            case G_DBUS_ERROR_DISCONNECTED:
            case G_DBUS_ERROR_FILE_NOT_FOUND:
            case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
            case G_DBUS_ERROR_SPAWN_FAILED:
            case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
            case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
            case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
                return true;
            default:
                return false;
        }
    }
    // A bus that cannot be reached at all reports plain I/O errors of the connection.
    return e->domain == G_IO_ERROR;
}

KeychainError from_gerror(GError* raw) {
    // Takes ownership of raw, which must not be null; the message is copied out before the error
    // is freed on return.
    std::unique_ptr<GError, ErrorFree> e(raw);
    std::string message = e->message ? e->message : "unknown error";
    if (e->domain == SECRET_ERROR && e->code == SECRET_ERROR_IS_LOCKED)
        return {ErrorKind::NoStorageAccess, "the keyring is locked: " + message};
    if (e->domain == SECRET_ERROR && e->code == SECRET_ERROR_NO_SUCH_OBJECT)
        return {ErrorKind::NoStorageAccess, "the keyring has no default collection: " + message};
    // A cancelled call also arrives as an I/O error and lands here; with_single_item replaces this
    // text once its deadline has passed.
    if (means_no_service(e.get()))
        return {ErrorKind::NoStorageAccess, "no Secret Service answers on the session bus: " + message};
    return {ErrorKind::PlatformFailure, "the Secret Service reported an error: " + message};
}

KeychainResult<ServicePtr> connect(GCancellable* cancellable) {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancellable, &error);
    if (!service) return from_gerror(error);
    return ServicePtr(service);
}

std::unique_ptr<GHashTable, TableUnref> attributes(const Entry& entry) {
    // The table borrows its strings and has no free functions, so entry must outlive it.
    std::unique_ptr<GHashTable, TableUnref> table(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(table.get(), const_cast<char*>("service"), const_cast<char*>(entry.service.c_str()));
    g_hash_table_insert(table.get(), const_cast<char*>("account"), const_cast<char*>(entry.account.c_str()));
    return table;
}

// Every matching item of every collection; locked ones are offered to the user for unlocking.
KeychainResult<std::unique_ptr<ItemList>> search(SecretService* service, const Entry& entry, bool load_secrets,
                                                 GCancellable* cancellable) {
    // SEARCH_ALL is what makes duplicates visible: without it a search stops at one match and
    // Ambiguous could not be detected. Secrets are loaded only for callers that read them.
    auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK |
                                                (load_secrets ? SECRET_SEARCH_LOAD_SECRETS : 0));
    GError* error = nullptr;
    auto list = std::make_unique<ItemList>();
    list->items =
        secret_service_search_sync(service, schema(), attributes(entry).get(), flags, cancellable, &error);
    // Tests error and not the list, because a null list without an error simply means no match.
    if (error) return from_gerror(error);
    return list;
}

KeychainError no_entry(const Entry& entry) {
    return {ErrorKind::NoEntry, "no item for service " + entry.service + " and account " + entry.account};
}

KeychainError ambiguous(const Entry& entry, std::size_t count) {
    return {ErrorKind::Ambiguous, std::to_string(count) + " items match service " + entry.service +
                                      " and account " + entry.account};
}

// Finds the one item of the entry: NoEntry for none, Ambiguous for several. The body gets the
// call's cancellable for its own Secret Service calls.
template <class F>
auto with_single_item(const Entry& entry, bool load_secrets, F body)
    -> decltype(body(nullptr, nullptr, nullptr)) {
    using Out = decltype(body(nullptr, nullptr, nullptr));
    // One time budget covers connecting, searching and the body: if the first two take 50 s of the
    // default 60 s, 10 s remain for the body. Declared first, it is destroyed after the list and
    // the service.
    Deadline deadline;
    // Only a failure is put down to the deadline: work that finished as it passed stands.
    auto bounded = [&](Out out) -> Out {
        // This also covers errors the body makes itself, such as get_password's missing value:
        // past the deadline they are reported as an unanswered prompt.
        if (deadline.passed() && std::holds_alternative<KeychainError>(out)) return prompt_unanswered();
        return out;
    };
    auto service = connect(deadline.cancellable());
    if (auto* e = std::get_if<KeychainError>(&service)) return bounded(*e);
    auto& svc = std::get<ServicePtr>(service);
    auto found = search(svc.get(), entry, load_secrets, deadline.cancellable());
    if (auto* e = std::get_if<KeychainError>(&found)) return bounded(*e);
    auto& items = *std::get<std::unique_ptr<ItemList>>(found);
    // Checked before the body runs, so with duplicates nothing is read, overwritten or deleted.
    // The count is a finished search result and therefore bypasses bounded.
    if (items.size() > 1) return ambiguous(entry, items.size());
    // The body gets null for no match and decides what that means: reading and deleting report
    // NoEntry, writing creates the item. Both pointers are borrowed for the length of the call.
    return bounded(body(svc.get(), items.size() == 0 ? nullptr : items.first(), deadline.cancellable()));
}

}  // namespace

std::string_view kind_name(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::PlatformFailure: return "PlatformFailure";
        case ErrorKind::NoStorageAccess: return "NoStorageAccess";
        case ErrorKind::NoEntry: return "NoEntry";
        case ErrorKind::BadEncoding: return "BadEncoding";
        case ErrorKind::TooLong: return "TooLong";
        case ErrorKind::Invalid: return "Invalid";
        case ErrorKind::Ambiguous: return "Ambiguous";
    }
    // Reached only by a value outside the enumerators. With no default case above, compilers can
    // warn when a new kind is left out.
    return "PlatformFailure";
}

std::string error_text(const KeychainError& error) {
    return std::string(kind_name(error.kind)) + ": " + error.description;
}

framework::Result<Entry> entry(const std::string& key) {
    if (key.empty()) return framework::fail(error_text({ErrorKind::Invalid, "the account (key) is empty"}));
    if (!utf8_valid(key)) return framework::fail(error_text({ErrorKind::Invalid, "the account (key) is not UTF-8"}));
    // Needs its own check because utf8_valid accepts NUL. Attributes travel as C strings, so "ab",
    // NUL, "cd" would be cut to "ab" and address a different item.
    if (key.find('\0') != std::string::npos)
        return framework::fail(error_text({ErrorKind::Invalid, "the account (key) contains a NUL character"}));
    return Entry{std::string(SERVICE), key};
}

KeychainResult<std::string> get_password(const Entry& entry) {
    return with_single_item(entry, true,
                            [&](SecretService*, SecretItem* item, GCancellable*) -> KeychainResult<std::string> {
        if (!item) return no_entry(entry);
        // Returns null unless the secret was loaded, which is why this call passes true for
        // load_secrets.
        std::unique_ptr<SecretValue, ValueUnref> value(secret_item_get_secret(item));
        // Search asked to unlock; a value still missing means the user kept the keyring locked.
        if (!value) return KeychainError{ErrorKind::NoStorageAccess, "the keyring is locked"};
        gsize length = 0;
        const gchar* data = secret_value_get(value.get(), &length);
        // Uses the explicit length, so text with a NUL inside is returned whole and not cut at the
        // first one.
        std::string text(data ? data : "", data ? length : 0);
        if (!utf8_valid(text)) return KeychainError{ErrorKind::BadEncoding, "the stored data is not valid UTF-8"};
        return text;
    });
}

KeychainResult<Done> set_password(const Entry& entry, std::string_view text) {
    return with_single_item(entry, false, [&](SecretService* service, SecretItem* item,
                                              GCancellable* cancellable) -> KeychainResult<Done> {
        // The bytes are not checked here: data that is not UTF-8 can be written, but get_password
        // then answers BadEncoding.
        std::unique_ptr<SecretValue, ValueUnref> value(
            secret_value_new(text.data(), static_cast<gssize>(text.size()), "text/plain"));
        GError* error = nullptr;
        if (item) {
            // Replaces only the secret of the item found, which keeps its collection, label and
            // attributes.
            if (!secret_item_set_secret_sync(item, value.get(), cancellable, &error)) return from_gerror(error);
            return Done{};
        }
        // The label is for display in keyring tools; lookups go by the attributes alone.
        std::string label = entry.service + ": " + entry.account;
        if (!secret_service_store_sync(service, schema(), attributes(entry).get(), SECRET_COLLECTION_DEFAULT,
                                       label.c_str(), value.get(), cancellable, &error))
            return from_gerror(error);
        return Done{};
    });
}

KeychainResult<Done> delete_credential(const Entry& entry) {
    return with_single_item(entry, false, [&](SecretService*, SecretItem* item,
                                              GCancellable* cancellable) -> KeychainResult<Done> {
        // A second delete of the same entry therefore ends in NoEntry, and callers that want it to
        // be idempotent must accept that kind.
        if (!item) return no_entry(entry);
        GError* error = nullptr;
        if (!secret_item_delete_sync(item, cancellable, &error)) return from_gerror(error);
        return Done{};
    });
}

// Affects deadlines created afterwards; a timer already running keeps its interval.
void set_unlock_prompt_wait(std::chrono::milliseconds wait) { prompt_wait_ms = wait.count(); }

framework::Result<std::optional<std::string>> keychain_get(const std::string& key) {
    auto handle = entry(key);
    if (!handle) return framework::fail(handle.error());
    auto got = get_password(*handle);
    if (auto* text = std::get_if<std::string>(&got)) return std::optional<std::string>(std::move(*text));
    const auto& error = std::get<KeychainError>(got);
    // A missing item is a normal answer here, not a failure. It stays distinct from an item that
    // stores empty text, which comes back as an optional holding "".
    if (error.kind == ErrorKind::NoEntry) return std::optional<std::string>();
    return framework::fail(error_text(error));
}

}  // namespace secrets
