import "@korvane/ui/styles.css";
import { StrictMode, useEffect, useState } from "react";
import { createRoot } from "react-dom/client";
import { invoke, isDesktopApp, listen } from "@korvane/framework";
import { getVersion } from "@korvane/framework/app";
import { currentWindow } from "@korvane/framework/window";
import {
  DRAG_REGION_ATTRIBUTE,
  EmptyState,
  Screen,
  Sidebar,
  SidebarHeader,
  Toaster,
  Wordmark,
  initPalette,
  initTheme,
} from "@korvane/ui";

// A press on an element that is itself a drag region moves the window, as the hidden title bar would.
function startWindowDrags() {
  if (!isDesktopApp()) return;
  window.addEventListener("mousedown", (e) => {
    if (e.button !== 0 || !(e.target instanceof Element) || !e.target.hasAttribute(DRAG_REGION_ATTRIBUTE)) return;
    if (e.detail === 2) void currentWindow.toggleMaximize().catch(() => {});
    else void currentWindow.startDragging().catch(() => {});
  });
}

// Inside the app the page answers the quit handshake and hands window closing to the native side.
async function startNativeSync() {
  if (!isDesktopApp()) return;
  await listen("app:quit", () => {
    void invoke("quit_ready").catch(() => {});
  });
  await currentWindow.onCloseRequested(async (event) => {
    const keptRunning = await invoke<boolean>("window_close_requested").catch(() => false);
    if (keptRunning) event.preventDefault();
  });
}

function Frame() {
  const [version, setVersion] = useState<string | null>(null);
  const [route, setRoute] = useState("/faturalar");
  useEffect(() => {
    if (!isDesktopApp()) return;
    void getVersion().then(setVersion, () => setVersion(null));
    const stop = listen<string>("app:navigate", (e) => {
      if (e.payload === "/mcp" || e.payload === "/yeni") setRoute(e.payload);
    });
    return () => void stop.then((f) => f());
  }, []);
  return (
    <div data-route={route} style={{ display: "flex", height: "100vh" }}>
      <Sidebar>
        <SidebarHeader {...{ [DRAG_REGION_ATTRIBUTE]: "" }} />
      </Sidebar>
      <Screen title="Faturalar">
        <EmptyState title={<Wordmark />}>{version ? `Sürüm ${version}` : null}</EmptyState>
      </Screen>
    </div>
  );
}

initTheme();
initPalette();
startWindowDrags();
void startNativeSync();
const root = document.getElementById("root");
if (root)
  createRoot(root).render(
    <StrictMode>
      <Frame />
      <Toaster />
    </StrictMode>,
  );
