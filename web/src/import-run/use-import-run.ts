import { useSyncExternalStore } from "react";
import { importRuns, type ImportRun, type ImportRunRegistry } from "./registry";

/** The registry's current run, re-rendering whenever it changes. */
export function useImportRun(registry: ImportRunRegistry = importRuns): ImportRun | null {
  return useSyncExternalStore(registry.subscribe, registry.current, registry.current);
}
