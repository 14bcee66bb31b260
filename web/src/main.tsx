// The page's entry module: starts the frame in its fixed order and renders it.
import "@korvane/ui/styles.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { isDesktopApp, listen } from "@korvane/framework";
import { currentWindow } from "@korvane/framework/window";
import { DRAG_REGION_ATTRIBUTE, initPalette, initTextInk, initTheme } from "@korvane/ui";
import { quitReady } from "./native";
import { GibRunner } from "./portal/runner";
import { getStore, registerCloseHandler } from "./store";
import { quitCleanup } from "./app/app-quit";
import { listenAppQuit } from "./app/quit";
import { startNativeSync } from "./app/native-sync";
import { AppRoot } from "./app/root";
import { appRouter, preloadFirstScreen } from "./app/router";
import { startMcpSync } from "./app/slots";
import { setMcpBridgeHost } from "./mcp/host";
import { getMcpSettings, updateMcpSettings } from "./mcp/store";
import { StartupErrorBoundary, startApp } from "./app/startup";

// A press on an element that is itself a drag region moves the window, as the hidden title bar would.
function startWindowDrags() {
  if (!isDesktopApp()) return;
  window.addEventListener("mousedown", (e) => {
    if (e.button !== 0 || !(e.target instanceof Element) || !e.target.hasAttribute(DRAG_REGION_ATTRIBUTE)) return;
    if (e.detail === 2) void currentWindow.toggleMaximize().catch(() => {});
    else void currentWindow.startDragging().catch(() => {});
  });
}

preloadFirstScreen();
startWindowDrags();
// A program started for WebDriver (a test start only) lets the end-to-end tests reach the live
// store and the MCP settings, as a screen would.
if (navigator.webdriver)
  Object.assign(window, { __korvaneStore: getStore, __korvaneMcp: { getMcpSettings, updateMcpSettings } });
setMcpBridgeHost({ navigate: (path) => void appRouter.navigate({ to: path }) });
void startApp({
  applyLook: () => {
    initTheme();
    initPalette();
    void initTextInk();
  },
  registerCloseHandler: () => registerCloseHandler(quitCleanup),
  listenAppQuit: () =>
    listenAppQuit({ isDesktopApp, listen: (event, handler) => listen(event, handler), cleanup: quitCleanup, quitReady }),
  endLeftovers: () => GibRunner.endLeftovers(),
  storage: () => globalThis.localStorage,
  startNativeSync: () =>
    startNativeSync({ isDesktopApp, mcpSync: startMcpSync }, (path) => void appRouter.navigate({ to: path })),
  render: (problems) => {
    const root = document.getElementById("root");
    if (!root) return;
    createRoot(root).render(
      <StrictMode>
        <StartupErrorBoundary>
          <AppRoot startupProblems={problems} />
        </StartupErrorBoundary>
      </StrictMode>,
    );
  },
});
