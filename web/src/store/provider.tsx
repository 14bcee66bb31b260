// The store's React side: the provider that waits for the start-up hydration, the one that holds
// the state and publishes it, and the hook every screen reads it through.
import { toast } from "@korvane/ui/toaster.tsx";
import { createContext, useContext, useEffect, useState, useSyncExternalStore, type ReactNode } from "react";
import { publishStore } from "./access.ts";
import { finishedHydration, hydrateOnce } from "./hydrate.ts";
import { createStoreState, type StoreStateOptions } from "./store-state.ts";
import type { StoreApi } from "./types.ts";

export const StoreContext = createContext<StoreApi | null>(null);

export const MIGRATION_TOAST_ID = "credentials-migration";

let migrationWarningShown = false;

export function StoreStateProvider({
  startup,
  children,
  ...options
}: StoreStateOptions & { children?: ReactNode }) {
  const [state] = useState(() => createStoreState({ startup, ...options }));
  const store = useSyncExternalStore(state.subscribe, state.getApi);

  useEffect(() => publishStore(state), [state]);

  useEffect(() => {
    if (!startup.migrationWarning || migrationWarningShown) return;
    migrationWarningShown = true;
    toast.warning(startup.migrationWarning, { id: MIGRATION_TOAST_ID });
  }, [startup.migrationWarning]);

  return <StoreContext value={store}>{children}</StoreContext>;
}

/**
 * Renders `waiting` until the start-up hydration of this page load has finished (it waits for the
 * keyring, which may wait for the user); when the start-up began it early enough, the first render
 * already has it.
 */
export function StoreProvider({ children, waiting = null }: { children?: ReactNode; waiting?: ReactNode }) {
  const [startup, setStartup] = useState(finishedHydration);

  useEffect(() => {
    if (startup) return;
    let mounted = true;
    void hydrateOnce().then((result) => {
      if (mounted) setStartup(result);
    });
    return () => {
      mounted = false;
    };
  }, []);

  if (!startup) return waiting;
  return <StoreStateProvider startup={startup}>{children}</StoreStateProvider>;
}

export function useStore(): StoreApi {
  const store = useContext(StoreContext);
  if (!store) throw new Error("useStore must be used within StoreProvider");
  return store;
}
