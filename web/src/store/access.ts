// The live store for code outside React (the agent tools, the quit clean-up): the same state the
// screens see, never a copy of it.
import type { StoreState } from "./store-state.ts";
import type { StoreApi } from "./types.ts";

export const STORE_NOT_READY_TEXT = "The store is not ready yet";

let live: StoreState | undefined;
let stopLive: (() => void) | undefined;
const listeners = new Set<(store: StoreApi) => void>();
const waiting = new Set<(store: StoreApi) => void>();

function announce(): void {
  if (!live) return;
  const store = live.getApi();
  for (const listener of [...listeners]) listener(store);
}

/** Makes the state the live store until the returned function is called. */
export function publishStore(state: StoreState): () => void {
  stopLive?.();
  live = state;
  stopLive = state.subscribe(announce);
  const store = state.getApi();
  for (const resolve of [...waiting]) resolve(store);
  waiting.clear();
  announce();
  return () => {
    if (live !== state) return;
    stopLive?.();
    stopLive = undefined;
    live = undefined;
  };
}

/** The current store; fails before the store has started. */
export function getStore(): StoreApi {
  if (!live) throw new Error(STORE_NOT_READY_TEXT);
  return live.getApi();
}

/** The store once it has started. */
export function whenStoreReady(): Promise<StoreApi> {
  if (live) return Promise.resolve(live.getApi());
  return new Promise((resolve) => waiting.add(resolve));
}

/** Called with the new store after every change of the live store. */
export function subscribeStore(listener: (store: StoreApi) => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
