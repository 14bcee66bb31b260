import { StrictMode, useEffect, useState } from "react";
import { createRoot } from "react-dom/client";
import { invoke, isDesktopApp, listen } from "@korvane/framework";
import { getVersion } from "@korvane/framework/app";
import { currentWindow } from "@korvane/framework/window";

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
    <main data-route={route} style={{ fontFamily: "system-ui, sans-serif", padding: "48px 32px" }}>
      <h1 style={{ fontSize: 20, fontWeight: 600 }}>Korvane</h1>
      {version && <p style={{ color: "#666" }}>Sürüm {version}</p>}
    </main>
  );
}

void startNativeSync();
const root = document.getElementById("root");
if (root)
  createRoot(root).render(
    <StrictMode>
      <Frame />
    </StrictMode>,
  );
