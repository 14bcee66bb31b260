// The state agent tools share for one run of the MCP server: per-tool rate limits, the one SMS
// signing operation of the application, and finished import scans.

export const SIGNING_TTL_MS = 180_000;
export const SMS_INTERVAL_MS = 60_000;

/** The id of the notice that waits for the SMS code of a signing operation. */
export const signingToastId = (operationId: string) => `mcp-sign-${operationId}`;

export type SigningEndReason = "cancelled" | "expired" | "replaced" | "failed" | "signed";

export interface SigningLease {
  session: unknown;
  release(error?: unknown): void;
}

export interface SigningInvoice {
  date: string;
  number: string;
  recipient: string;
  uuid: string;
}

export interface SigningOperation {
  id: string;
  companyId: string;
  invoices: SigningInvoice[];
  lease: SigningLease;
  oid: string;
  phone: string;
  attempts: number;
  busy: boolean;
  expiresAt: number;
}

export type NewSigningOperation = Omit<SigningOperation, "id" | "attempts" | "busy" | "expiresAt">;

export interface SigningRegistry {
  start(operation: NewSigningOperation): SigningOperation;
  find(id: string): SigningOperation | "expired" | null;
  /** While the operation's code is being verified, the end waits until `settle`. */
  end(id: string, reason: SigningEndReason, error?: unknown): void;
  /**
   * Verification is over: clears `busy`, then ends the operation with `reason` when given, else
   * with an end that was asked for meanwhile. The reason it ended with, or undefined while it lives.
   */
  settle(id: string, reason?: SigningEndReason, error?: unknown): SigningEndReason | undefined;
  endAll(reason?: SigningEndReason): void;
  busy(): boolean;
  smsWait(): number;
}

export interface ImportScan {
  companyId: string;
  id: string;
  invoices: unknown[];
  period: string;
}

export type RateDecision = { ok: true } | { ok: false; wait: number };

export interface ToolState {
  allow(name: string, max: number, windowMs: number): RateDecision;
  signing: SigningRegistry;
  scans: Map<string, ImportScan>;
  newId(): string;
  dispose(): void;
}

export interface ToolStateOptions {
  setTimer?: (fn: () => void, ms: number) => unknown;
  clearTimer?: (handle: unknown) => void;
  newId?: () => string;
  now?: () => number;
  onSigningEnd?: (operation: SigningOperation, reason: SigningEndReason) => void;
}

export function createToolState(options: ToolStateOptions = {}): ToolState {
  const setTimer = options.setTimer ?? ((fn: () => void, ms: number) => setTimeout(fn, ms));
  const clearTimer = options.clearTimer ?? ((handle: unknown) => clearTimeout(handle as ReturnType<typeof setTimeout>));
  const newId = options.newId ?? (() => crypto.randomUUID());
  const now = options.now ?? (() => Date.now());
  const onSigningEnd = options.onSigningEnd;

  const calls = new Map<string, number[]>();
  function allow(name: string, max: number, windowMs: number): RateDecision {
    const t = now();
    const kept = (calls.get(name) ?? []).filter((at) => at > t - windowMs);
    if (kept.length >= max) {
      calls.set(name, kept);
      return { ok: false, wait: Math.max(1, Math.ceil((kept[0]! + windowMs - t) / 1000)) };
    }
    kept.push(t);
    calls.set(name, kept);
    return { ok: true };
  }

  // An end asked for while the portal verifies a code waits for the verification: the lease must not
  // be released under a running command, nor a signed operation be reported as expired.
  const living = new Map<
    string,
    { operation: SigningOperation; timer: unknown; deferred?: { reason: SigningEndReason; error?: unknown } }
  >();
  const expired = new Set<string>();
  let lastStart: number | undefined;

  const signing: SigningRegistry = {
    start(fields) {
      for (const id of [...living.keys()]) signing.end(id, "replaced");
      const t = now();
      lastStart = t;
      const operation: SigningOperation = {
        ...fields,
        attempts: 0,
        busy: false,
        expiresAt: t + SIGNING_TTL_MS,
        id: newId(),
      };
      const timer = setTimer(() => signing.end(operation.id, "expired"), SIGNING_TTL_MS);
      living.set(operation.id, { operation, timer });
      return operation;
    },
    find(id) {
      const entry = living.get(id);
      if (entry) {
        if (entry.operation.expiresAt <= now() && !entry.operation.busy) {
          signing.end(id, "expired");
          return "expired";
        }
        return entry.operation;
      }
      return expired.has(id) ? "expired" : null;
    },
    end(id, reason, error) {
      const entry = living.get(id);
      if (!entry) return;
      if (entry.operation.busy) {
        entry.deferred ??= { reason, error };
        return;
      }
      living.delete(id);
      clearTimer(entry.timer);
      if (reason === "expired") expired.add(id);
      try {
        if (error === undefined) entry.operation.lease.release();
        else entry.operation.lease.release(error);
      } finally {
        onSigningEnd?.(entry.operation, reason);
      }
    },
    settle(id, reason, error) {
      const entry = living.get(id);
      if (!entry) return undefined;
      entry.operation.busy = false;
      const end = reason !== undefined ? { reason, error } : entry.deferred;
      if (end === undefined) return undefined;
      signing.end(id, end.reason, end.error);
      return end.reason;
    },
    endAll(reason = "cancelled") {
      for (const id of [...living.keys()]) signing.end(id, reason);
    },
    busy() {
      for (const { operation } of living.values()) if (operation.busy) return true;
      return false;
    },
    smsWait() {
      if (lastStart === undefined) return 0;
      return Math.max(0, Math.ceil((lastStart + SMS_INTERVAL_MS - now()) / 1000));
    },
  };

  const scans = new Map<string, ImportScan>();
  return {
    allow,
    signing,
    scans,
    newId,
    dispose() {
      signing.endAll("cancelled");
      scans.clear();
    },
  };
}
