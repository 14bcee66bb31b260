// How long the SMS dialog may keep the portal session to itself. While it holds the session every
// other portal job waits, agents' calls included; with MCP on, closing the window only hides it,
// so a dialog left open behind a hidden window would stop them all for good. The hold ends when
// the page is hidden or after the time an agent's own signing gets.

/** The life of an agent's signing operation, the same bound for the screens. */
export const SMS_HOLD_LIMIT_MS = 180_000;

export type HoldEnd = "hidden" | "expired";

export interface HoldBoundOptions {
  limitMs?: number;
  document?: Pick<Document, "visibilityState" | "addEventListener" | "removeEventListener">;
}

/** Calls `onEnd` once, when the page becomes hidden or the limit passes; the returned function stops watching. */
export function boundSessionHold(onEnd: (reason: HoldEnd) => void, options: HoldBoundOptions = {}): () => void {
  const doc = options.document ?? globalThis.document;
  let done = false;
  const end = (reason: HoldEnd) => {
    if (done) return;
    stop();
    onEnd(reason);
  };
  const onVisibility = () => {
    if (doc.visibilityState === "hidden") end("hidden");
  };
  const timer = setTimeout(() => end("expired"), options.limitMs ?? SMS_HOLD_LIMIT_MS);
  doc?.addEventListener("visibilitychange", onVisibility);
  function stop() {
    done = true;
    clearTimeout(timer);
    doc?.removeEventListener("visibilitychange", onVisibility);
  }
  if (doc?.visibilityState === "hidden") queueMicrotask(() => end("hidden"));
  return stop;
}
