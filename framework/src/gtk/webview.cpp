// The web view of a window: the asset scheme, the command channel, page-load hooks, navigation
// policy and native-to-page events.
#include <cstdio>
#include <cstring>

#include "framework/assets.hpp"
#include "framework/invocation_impl.hpp"
#include "framework/log.hpp"
#include "framework/permissions.hpp"
#include "gtk/impl.hpp"

namespace framework {
namespace {

constexpr const char* kAssetPrefix = "korvane://localhost/";

// Installed before any page script: the page's marker of running inside the app, and the entry
// point through which native events reach the page's listeners.
constexpr const char* kBridgeScript = R"JS(
(() => {
  if (window.__korvane) return;
  const bridge = {
    desktop: true,
    dispatch(event, payload) {
      window.dispatchEvent(new CustomEvent("korvane:event", { detail: { event, payload } }));
    },
  };
  Object.defineProperty(window, "__korvane", { value: Object.freeze(bridge) });
})();
)JS";

// Links meant for a new window open in the system's default application instead.
constexpr const char* kOpenerScript = R"JS(
window.addEventListener("click", (e) => {
  if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
  const link = e.target instanceof Element ? e.target.closest("a[href]") : null;
  if (!link) return;
  if (!(link.target === "_blank" || e.ctrlKey || e.shiftKey)) return;
  let url;
  try { url = new URL(link.href, location.href); } catch { return; }
  if (!["http:", "https:", "mailto:", "tel:"].includes(url.protocol)) return;
  e.preventDefault();
  fetch("ipc://localhost/opener/open_url", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ url: url.href }),
  }).catch(() => {});
});
)JS";

// Ties a view to its application and window. create_web_view attaches it to the GObject, which
// deletes it along with the view, so callbacks may use the pointer but must not keep it.
struct ViewData {
    AppHandle handle;
    std::string label;
};

// Returns null for a view without attached data, which is why the callbacks test the result.
ViewData* view_data(WebKitWebView* view) { return static_cast<ViewData*>(g_object_get_data(G_OBJECT(view), "korvane-view")); }

// The origin of the frame that made the call, as the engine states it in the request's Origin
// header (a script cannot set that header). The top page's address is not it: a frame of another
// origin inside the page (a data: preview has the origin "null") would pass as the page.
std::string caller_origin(WebKitURISchemeRequest* request) {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
    // A request without the header yields an empty string, which serve_command passes to the
    // permission check as it is.
    return origin ? origin : "";
}

// Answers a request and must run once for it, on the main thread. It releases only what it creates
// here: a caller that kept a reference to the request for a later answer drops that reference
// itself.
void finish(WebKitURISchemeRequest* request, int status, const std::string& content_type, std::string body,
            const std::vector<std::pair<std::string, std::string>>& extra) {
    // g_bytes_new copies the body, so the stream stays valid after this function returns and
    // WebKit reads it later.
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
    // Statuses without a case of their own, 400 included, are sent with the reason "Bad Request".
    const char* reason = status == 200 ? "OK" : status == 403 ? "Forbidden" : status == 404 ? "Not Found"
                         : status == 405 ? "Method Not Allowed" : "Bad Request";
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), reason);
    webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : extra) soup_message_headers_append(headers, name.c_str(), value.c_str());
    // Replacing instead of appending leaves a single Content-Type even if extra brought one.
    soup_message_headers_replace(headers, "Content-Type", content_type.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// The page's origin is in the korvane scheme while its calls go to ipc, so they are cross-origin:
// without the first header the page could not read the answer. Refusals and errors carry these
// headers too, so that the page can see their status and text. no-store keeps answers out of the
// cache.
std::vector<std::pair<std::string, std::string>> ipc_headers() {
    return {{"Access-Control-Allow-Origin", std::string(permissions::kAssetOrigin)},
            {"Access-Control-Expose-Headers", "Content-Type"},
            {"Cache-Control", "no-store"}};
}

// Answers within the callback, so it needs no extra reference to the request. A path that
// assets::serve cannot resolve becomes a 404 with its error as the body, and the policy header is
// sent only for assets that come with one.
void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
    auto* handle = static_cast<AppHandle*>(data);
    const char* path = webkit_uri_scheme_request_get_path(request);
    auto response = assets::serve(handle->context(), path ? path : "");
    if (!response) {
        finish(request, 404, "text/plain; charset=utf-8", response.error(), {});
        return;
    }
    std::vector<std::pair<std::string, std::string>> extra;
    if (response->csp) extra.emplace_back("Content-Security-Policy", *response->csp);
    finish(request, 200, response->mime, std::move(response->body), extra);
}

// The state of one command while its body is read. serve_command creates it, read_more fills the
// body, and either the read error path or dispatch deletes it. It holds a reference to the request
// and, when there is a body, owns the stream. serve_command initialises it by position, so the
// order of the fields matters.
struct PendingCall {
    WebKitURISchemeRequest* request;
    AppHandle handle;
    std::string command, label, origin;
    Headers headers;
    GInputStream* stream = nullptr;
    Bytes body;
};

void dispatch(PendingCall* call);

// Runs once per finished read and starts the next one, so the main loop stays free between chunks.
// A null chunk is an error, an empty one the end of the body. A body of 150000 bytes takes at
// least three reads of up to 65536 bytes, then one empty read that leads to dispatch.
void read_more(GObject* source, GAsyncResult* result, gpointer data) {
    auto* call = static_cast<PendingCall*>(data);
    GError* error = nullptr;
    GBytes* chunk = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
    if (!chunk) {
        std::string message = error ? error->message : "could not read the request body";
        g_clear_error(&error);
        // The answer goes out before the references are dropped, since finish still needs the
        // request. Nothing may touch the call after the delete.
        finish(call->request, 400, "text/plain; charset=utf-8", message, ipc_headers());
        g_object_unref(call->stream);
        g_object_unref(call->request);
        delete call;
        return;
    }
    gsize size = 0;
    auto* bytes = static_cast<const std::uint8_t*>(g_bytes_get_data(chunk, &size));
    if (size == 0) {
        g_bytes_unref(chunk);
        dispatch(call);
        return;
    }
    // The bytes belong to the chunk, so they are copied before it is released.
    call->body.insert(call->body.end(), bytes, bytes + size);
    g_bytes_unref(chunk);
    g_input_stream_read_bytes_async(call->stream, 1 << 16, G_PRIORITY_DEFAULT, nullptr, read_more, call);
}

// Takes over the call and deletes it, once its parts have moved into an invocation. From then on
// the reference to the request belongs to deliver, which releases it after answering. Every path
// below must therefore lead to one answer: a second would use a released request, and none would
// leave the page waiting.
void dispatch(PendingCall* call) {
    if (call->stream) g_object_unref(call->stream);
    auto handle = call->handle;
    WebKitURISchemeRequest* request = call->request;
    // The answer may come later and from another thread, while WebKit objects belong to the main
    // thread, so finishing and releasing the request both happen there. The closure is mutable so
    // that the body can be moved out instead of copied.
    auto deliver = [handle, request](Answer answer) {
        (void)handle.run_on_main([request, answer = std::move(answer)]() mutable {
            finish(request, answer.status, answer.content_type, std::move(answer.body), ipc_headers());
            g_object_unref(request);
        });
    };
    auto invocation = make_invocation(call->command, std::move(call->body), std::move(call->headers), call->label,
                                      call->origin, deliver);
    // Copied because the lookup and the rejections below need the name after the call is gone.
    std::string command = call->command;
    delete call;
    if (!invocation) {
        deliver({400, "text/plain; charset=utf-8", invocation.error()});
        return;
    }
    auto& impl = handle_impl(handle);
    // A slash marks a facility command: "opener/open_url" is looked up in facility_commands, and
    // an unknown one is rejected at once and never reaches the application's handler. Names
    // without a slash go to invoke_handler, whose false result means it does not know the command.
    if (command.find('/') != std::string::npos) {
        auto it = impl.app->facility_commands.find(command);
        if (it == impl.app->facility_commands.end()) {
            invocation->reject(command_not_found(command));
            return;
        }
        it->second(handle, *invocation);
        return;
    }
    if (!impl.app->invoke_handler || !impl.app->invoke_handler(handle, *invocation))
        invocation->reject(command_not_found(command));
}

// Checks the method and the permission before a single byte of the body is read, so a refused call
// costs no more than its headers. Label and origin come from the view and the engine, not from
// anything the page writes in its message.
void serve_command(WebKitURISchemeRequest* request, gpointer data) {
    auto* handle = static_cast<AppHandle*>(data);
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    ViewData* vd = view ? view_data(view) : nullptr;
    std::string label = vd ? vd->label : "";
    std::string origin = caller_origin(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    std::string command = path && *path == '/' ? path + 1 : (path ? path : "");
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    if (!method || std::strcmp(method, "POST") != 0) {
        finish(request, 405, "text/plain; charset=utf-8", "commands are called with POST", ipc_headers());
        return;
    }
    if (!permissions::allowed(handle->context().permissions, label, origin, command)) {
        framework::log::warn("framework::ipc", "refused " + command + " from " + label + " at " + origin);
        finish(request, 403, "text/plain; charset=utf-8", command + " not allowed", ipc_headers());
        return;
    }
    auto* call = new PendingCall{request, *handle, command, label, origin, {}, nullptr, {}};
    // WebKit's own reference is not ours to rely on once this callback returns, and the answer
    // comes later. This one is released after finish, in read_more on an error or else in
    // dispatch.
    g_object_ref(request);
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        soup_message_headers_foreach(
            headers,
            +[](const char* name, const char* value, gpointer out) {
                // Header names do not depend on case, so they are stored in lower case, and
                // Content-Type is found as content-type. The strings are copied because they
                // belong to the request.
                std::string key(name);
                for (auto& c : key) c = static_cast<char>(g_ascii_tolower(c));
                static_cast<Headers*>(out)->items.emplace_back(key, value);
            },
            &call->headers);
    }
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
    // A call without a body skips the reading and is dispatched with empty bytes.
    if (!stream) {
        dispatch(call);
        return;
    }
    call->stream = stream;  // owned: the getter transfers it
    g_input_stream_read_bytes_async(stream, 1 << 16, G_PRIORITY_DEFAULT, nullptr, read_more, call);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    auto* vd = view_data(view);
    if (!vd) return;
    auto& impl = handle_impl(vd->handle);
    // Redirects and commits are passed over, as the page_load hook knows only a start and a
    // finish.
    if (event != WEBKIT_LOAD_STARTED && event != WEBKIT_LOAD_FINISHED) return;
    if (event == WEBKIT_LOAD_STARTED) impl.listeners.erase(vd->label);
    for (auto& [name, per_window] : impl.listeners) per_window.erase(vd->label);
    if (!impl.app->page_load) return;
    const char* uri = webkit_web_view_get_uri(view);
    // The hook receives a Window made from the handle and label, and an empty address if the view
    // has none yet.
    Window window(vd->handle, vd->label);
    impl.app->page_load(vd->handle, window, PageLoad{event == WEBKIT_LOAD_STARTED ? PageLoadPhase::Started : PageLoadPhase::Finished,
                                         uri ? uri : ""});
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
    // The journal is the only witness of a page that died and came back.
    const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED                ? "crashed"
                      : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit"
                                                                          : "was ended";
    std::fprintf(stderr, "korvane: the page's web process %s; loading the page again\n", why);
    // A crashed page is a new page: the hook hears a start, then the page loads again.
    auto* vd = view_data(view);
    if (vd) {
        auto& impl = handle_impl(vd->handle);
        // The listeners of the dead page went with its process, so this window's entry is removed
        // under every event name. Those of other windows stay. This comes before the hook, which
        // thus finds the window without listeners.
        for (auto& [name, per_window] : impl.listeners) per_window.erase(vd->label);
        if (impl.app->page_load) {
            Window window(vd->handle, vd->label);
            const char* uri = webkit_web_view_get_uri(view);
            impl.app->page_load(vd->handle, window, PageLoad{PageLoadPhase::Started, uri ? uri : ""});
        }
    }
    // Reloading emits load-changed as well, so the hook can hear a second start from
    // on_load_changed and must cope with two in a row.
    webkit_web_view_reload(view);
}

// Compares the whole prefix, scheme and host included, with regard to case. A null address counts
// as not embedded.
bool is_embedded(const char* uri) { return uri && std::strncmp(uri, kAssetPrefix, std::strlen(kAssetPrefix)) == 0; }

// The documents a frame of the page may hold besides the embedded pages (a preview's srcdoc, a blob
// or data: document); the page's CSP says which frames may load them. about:srcdoc exists only in
// a frame; about:blank, which the top frame could reach without any response, is no frame's need.
bool is_frame_document(const char* uri) {
    // about:srcdoc must match in full, whereas blob: and data: are only the start of an address
    // whose rest varies.
    return uri && (std::strcmp(uri, "about:srcdoc") == 0 || std::strncmp(uri, "blob:", 5) == 0 || std::strncmp(uri, "data:", 5) == 0);
}

// Only the embedded pages may be shown in the window. A navigation does not say which frame it is
// for, so frame documents pass it whatever started them (a click on a list row loads the preview);
// the response then says whether the top frame would show a blob: or data: document, and that one
// is refused.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (is_embedded(uri) || is_frame_document(uri)) return FALSE;
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        // Frames and subresources are left to the default here; only the document that would fill
        // the window itself is held to the embedded pages.
        if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
        const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
        if (is_embedded(uri)) return FALSE;
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

// Null tells WebKit that no new view is made, so a script asking for a window gets none. This goes
// with the refusal of new-window actions in on_decide_policy.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// Notes the latest press in the window's entry, with its position in screen coordinates, button
// and event time. It returns FALSE so that the page still receives the click.
gboolean on_button_press(GtkWidget* widget, GdkEventButton* event, gpointer) {
    auto* vd = view_data(WEBKIT_WEB_VIEW(widget));
    if (!vd) return FALSE;
    auto& impl = handle_impl(vd->handle);
    auto it = impl.windows.find(vd->label);
    if (it != impl.windows.end()) {
        it->second.press_button = static_cast<int>(event->button);
        it->second.press_x = static_cast<int>(event->x_root);
        it->second.press_y = static_cast<int>(event->y_root);
        it->second.press_time = event->time;
    }
    return FALSE;
}

// Searches WebKit's feature list by identifier. A name that the installed WebKit does not have
// changes nothing and reports nothing, so callers cannot assume that the feature took effect.
void set_feature(WebKitSettings* settings, const char* identifier, gboolean enabled) {
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        if (std::strcmp(webkit_feature_get_identifier(feature), identifier) == 0)
            webkit_settings_set_feature_enabled(settings, feature, enabled);
    }
    // The features belong to the list, so it is released only after the loop.
    webkit_feature_list_unref(features);
}

}  // namespace

// Website data goes under the application's data directory and the cache under the user's cache
// directory, keyed by the application identifier. The schemes are registered before the context is
// returned, so the first page load already finds its handlers. The caller owns the result.
WebKitWebContext* create_web_context(AppHandle handle) {
    auto data_dir = handle.app_data_dir();
    std::string base = data_dir ? (*data_dir / "webview").string() : std::string();
    std::string cache = std::string(g_get_user_cache_dir()) + "/" + handle.info().identifier + "/webview";
    // Persistent website data: the page's local storage survives restarts.
    WebKitWebsiteDataManager* manager =
        webkit_website_data_manager_new("base-data-directory", base.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    // The document viewer model keeps the least in memory; the pages come from the application's
    // own assets and are cheap to fetch again.
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    register_schemes(handle, context);
    allow_automation(handle, context);
    return context;
}

void register_schemes(AppHandle handle, WebKitWebContext* context) {
    // Both handlers receive this one pointer, and the null destroy callbacks mean that WebKit
    // never frees it.
    auto* stored = new AppHandle(handle);  // lives as long as the process
    webkit_web_context_register_uri_scheme(context, "korvane", serve_asset, stored, nullptr);
    webkit_web_context_register_uri_scheme(context, "ipc", serve_command, stored, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // The secure mark keeps calls from the page to ipc from counting as mixed content. The CORS
    // mark lets requests cross between the two schemes, subject to the headers that finish sends.
    webkit_security_manager_register_uri_scheme_as_secure(security, "korvane");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "korvane");
    webkit_security_manager_register_uri_scheme_as_secure(security, "ipc");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "ipc");
}

WebKitWebView* create_web_view(AppHandle handle, const WindowConfig& config, WebKitWebContext* context,
                               WebKitUserContentManager* scripts) {
    // Only the top frame gets the scripts, so a preview frame has no __korvane object. Document
    // start puts them ahead of the page's own scripts, which can then rely on the bridge.
    webkit_user_content_manager_add_script(
        scripts, webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(
        scripts, webkit_user_script_new(kOpenerScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    gboolean automated = controlled_by_automation(handle, config);
    // Context, script manager and the automation flag can be given only at construction, so they
    // are passed here and not set afterwards.
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                              scripts, "is-controlled-by-automation", automated, nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_javascript(settings, TRUE);
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // The variable's presence decides, not its value: even KORVANE_DEVTOOLS=0 turns the developer
    // tools on.
    webkit_settings_set_enable_developer_extras(settings, g_getenv("KORVANE_DEVTOOLS") != nullptr);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    // The page keeps serving tool calls on time while the window is hidden.
    set_feature(settings, "HiddenPageDOMTimerThrottling", FALSE);
    set_feature(settings, "CSSFieldSizing", TRUE);
    (void)config;

    // Attached before the signals are connected, since their handlers find the application and
    // window through it.
    g_object_set_data_full(G_OBJECT(view), "korvane-view", new ViewData{handle, config.label},
                           +[](gpointer p) { delete static_cast<ViewData*>(p); });
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
    g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), nullptr);
    // Without a drop target the view takes no drops, so neither the page nor WebKit reacts to
    // dragged files.
    if (!config.drag_drop_enabled) gtk_drag_dest_unset(GTK_WIDGET(view));
    watch_automation_close(view);
    return view;
}

void load_page(WebKitWebView* view, const WindowConfig& config) {
    std::string url = std::string(kAssetPrefix) + config.url;
    webkit_web_view_load_uri(view, url.c_str());
}

// Success means only that the script was handed to WebKit. It runs later, and no callback reports
// its outcome. The test for __korvane makes the event vanish quietly in a document that has no
// bridge.
Result<void> evaluate_event(WebKitWebView* view, const std::string& event, const Json& payload) {
    if (!view) return fail("no web view");
    // Built only from the JSON writer: names and payloads can never break out of the call.
    std::string script = "window.__korvane && window.__korvane.dispatch(" + dump(Json(event)) + ", " + dump(payload) + ");";
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
    return {};
}

}  // namespace framework
