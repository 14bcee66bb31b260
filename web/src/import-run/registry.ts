// The one import run of the application: its scan, checkpoint, progress and outcome live here,
// outside any screen, so the dialog, the toast and the agent tools all see the same run.
import {
  createImportCheckpoint,
  importPeriodRange,
  importWeekRanges,
  scanSignedInvoices,
  type DateRange,
  type ImportAccountApi,
  type ImportCheckpoint,
  type ImportPace,
  type ImportPeriod,
  type ImportProgress,
  type ScannedInvoice,
} from "../import/scan";

export interface ImportRun {
  companyId: string;
  id: string;
  period: ImportPeriod;
  progress: ImportProgress | null;
  status: "scanning" | "ready" | "failed";
  invoices?: ScannedInvoice[];
  error?: unknown;
}

export interface ImportRunRegistryOptions {
  newId?: () => string;
  now?: () => Date;
  /** Handed to every scan. */
  scan?: { pace?: ImportPace; random?: () => number };
}

export interface ImportRunRegistry {
  start(companyId: string, period: ImportPeriod, api: ImportAccountApi): { started: boolean; run: ImportRun };
  current(): ImportRun | null;
  retry(api: ImportAccountApi): ImportRun | null;
  cancel(runId?: string): void;
  /** Completes (never fails) when the current run's latest scan has ended. */
  settled(): Promise<void>;
  subscribe(listener: () => void): () => void;
}

interface Held {
  run: ImportRun;
  weeks: DateRange[];
  checkpoint: ImportCheckpoint;
  controller: AbortController;
  ended: Promise<void>;
}

export function createImportRunRegistry(options: ImportRunRegistryOptions = {}): ImportRunRegistry {
  const newId = options.newId ?? (() => crypto.randomUUID());
  const now = options.now ?? (() => new Date());
  const listeners = new Set<() => void>();
  let held: Held | null = null;

  const notify = () => {
    for (const listener of [...listeners]) listener();
  };

  // Changes apply only while the scan's run is still the current one with that very scan, so late
  // reports of a cancelled, replaced or retried scan are dropped.
  function update(owner: Held, controller: AbortController, change: Partial<ImportRun>, drop: (keyof ImportRun)[] = []) {
    if (held !== owner || owner.controller !== controller) return;
    const next: ImportRun = { ...owner.run, ...change };
    for (const key of drop) delete next[key];
    owner.run = next;
    notify();
  }

  function scan(owner: Held, api: ImportAccountApi): void {
    const controller = new AbortController();
    owner.controller = controller;
    const { signal } = controller;
    owner.ended = scanSignedInvoices(api, owner.weeks, {
      ...options.scan,
      checkpoint: owner.checkpoint,
      signal,
      onProgress: (progress) => update(owner, controller, { progress }),
    }).then(
      (invoices) => {
        if (!signal.aborted) update(owner, controller, { status: "ready", invoices });
      },
      (error: unknown) => {
        if (!signal.aborted) update(owner, controller, { status: "failed", error });
      },
    );
  }

  return {
    start(companyId, period, api) {
      if (held?.run.status === "scanning") return { started: false, run: held.run };
      held?.controller.abort();
      const owner: Held = {
        run: { companyId, id: newId(), period, progress: null, status: "scanning" },
        weeks: importWeekRanges(importPeriodRange(period, now())),
        checkpoint: createImportCheckpoint(),
        controller: new AbortController(),
        ended: Promise.resolve(),
      };
      held = owner;
      scan(owner, api);
      notify();
      return { started: true, run: owner.run };
    },
    current: () => held?.run ?? null,
    retry(api) {
      if (!held || held.run.status !== "failed") return held?.run ?? null;
      const owner = held;
      const next: ImportRun = { ...owner.run, status: "scanning" };
      delete next.error;
      owner.run = next;
      scan(owner, api);
      notify();
      return owner.run;
    },
    cancel(runId) {
      if (!held || (runId !== undefined && runId !== held.run.id)) return;
      held.controller.abort();
      held = null;
      notify();
    },
    settled: () => held?.ended ?? Promise.resolve(),
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** The application's import run. */
export const importRuns: ImportRunRegistry = createImportRunRegistry();
