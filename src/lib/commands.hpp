#pragma once
// The bodies of the application's commands as the router calls them: each takes its arguments out
// of the invocation (strictly), runs, and answers the invocation once.
#include "framework/app.hpp"

namespace korvane_lib::commands {

using framework::AppHandle;
using framework::awaitable;
using framework::Invocation;

void quit_ready(const AppHandle& app, const Invocation& inv);
void window_close_requested(const AppHandle& app, const Invocation& inv);
void tray_set_activity(const AppHandle& app, const Invocation& inv);
void mcp_settings(const AppHandle& app, const Invocation& inv);
void mcp_set_settings(const AppHandle& app, const Invocation& inv);

awaitable<void> save_download(AppHandle app, Invocation inv);
awaitable<void> html_to_pdf(AppHandle app, Invocation inv);
awaitable<void> mcp_agents_remove(AppHandle app, Invocation inv);
awaitable<void> mcp_agents_add(AppHandle app, Invocation inv);
awaitable<void> mcp_agents(AppHandle app, Invocation inv);
awaitable<void> mcp_respond(AppHandle app, Invocation inv);
awaitable<void> mcp_status(AppHandle app, Invocation inv);
awaitable<void> mcp_stop(AppHandle app, Invocation inv);
awaitable<void> mcp_start(AppHandle app, Invocation inv);
awaitable<void> secret_delete(AppHandle app, Invocation inv);
awaitable<void> secret_get(AppHandle app, Invocation inv);
awaitable<void> vault_write(AppHandle app, Invocation inv);
awaitable<void> vault_read(AppHandle app, Invocation inv);

}  // namespace korvane_lib::commands
