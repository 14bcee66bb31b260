import { describe, expect, it, vi } from "vitest";
import { SIGNING_TTL_MS, createToolState, type NewSigningOperation } from "./state";
import { fakeTime } from "./tool-context.test-support";

function operation(release = vi.fn()): NewSigningOperation {
  return { companyId: "c1", invoices: [], lease: { session: {}, release }, oid: "oid", phone: "5xx" };
}

describe("rate limiter", () => {
  it("refuses the eleventh call in a minute, shared by all companies, until the oldest is a minute old", () => {
    const time = fakeTime();
    const state = createToolState(time);
    for (let i = 0; i < 10; i++) {
      expect(state.allow("delete_customer", 10, 60_000)).toEqual({ ok: true });
      time.advance(1000);
    }
    expect(state.allow("delete_customer", 10, 60_000)).toEqual({ ok: false, wait: 50 });
    expect(state.allow("delete_service", 10, 60_000).ok).toBe(true);
    time.advance(49_999);
    expect(state.allow("delete_customer", 10, 60_000)).toEqual({ ok: false, wait: 1 });
    time.advance(1);
    expect(state.allow("delete_customer", 10, 60_000).ok).toBe(true);
    // A refused call was not counted: one more slot opens a second later.
    expect(state.allow("delete_customer", 10, 60_000).ok).toBe(false);
    time.advance(1000);
    expect(state.allow("delete_customer", 10, 60_000).ok).toBe(true);
  });
});

describe("signing registry", () => {
  it("lives one operation at a time, ends each exactly once, releases its lease and tells why", () => {
    const time = fakeTime();
    const ended: [string, string][] = [];
    let ids = 0;
    const state = createToolState({ ...time, newId: () => `op${++ids}`, onSigningEnd: (op, reason) => void ended.push([op.id, reason]) });
    const firstRelease = vi.fn();
    const first = state.signing.start(operation(firstRelease));
    expect(first).toMatchObject({ id: "op1", attempts: 0, busy: false, expiresAt: time.now() + SIGNING_TTL_MS });
    const second = state.signing.start(operation());
    expect(ended).toEqual([["op1", "replaced"]]);
    expect(firstRelease).toHaveBeenCalledTimes(1);
    expect(state.signing.find("op1")).toBeNull();
    expect(state.signing.find(second.id)).toBe(second);

    second.busy = true;
    expect(state.signing.busy()).toBe(true);
    const error = new Error("portal");
    const secondRelease = second.lease.release as ReturnType<typeof vi.fn>;
    state.signing.settle(second.id, "failed", error);
    state.signing.end(second.id, "signed");
    expect(secondRelease).toHaveBeenCalledWith(error);
    expect(ended).toEqual([["op1", "replaced"], ["op2", "failed"]]);
    expect(state.signing.busy()).toBe(false);
    expect(time.pending()).toBe(0);
  });

  it("expires by its timer, remembers the expired id, and counts the SMS wait from the last start", () => {
    const time = fakeTime();
    const ended: string[] = [];
    const state = createToolState({ ...time, onSigningEnd: (_, reason) => void ended.push(reason) });
    expect(state.signing.smsWait()).toBe(0);
    const op = state.signing.start(operation());
    expect(state.signing.smsWait()).toBe(60);
    state.signing.end(op.id, "cancelled");
    time.advance(30_500);
    expect(state.signing.smsWait()).toBe(30);
    time.advance(30_000);
    expect(state.signing.smsWait()).toBe(0);

    const late = state.signing.start(operation());
    time.advance(SIGNING_TTL_MS);
    expect(ended).toEqual(["cancelled", "expired"]);
    time.advance(3_600_000);
    expect(state.signing.find(late.id)).toBe("expired");
    expect(state.signing.find("never-issued")).toBeNull();
  });

  it("a find after the expiry time ends the operation even before its timer has run", () => {
    let now = 0;
    const ended: string[] = [];
    const state = createToolState({ now: () => now, setTimer: () => 0, clearTimer: () => {}, onSigningEnd: (_, r) => void ended.push(r) });
    const op = state.signing.start(operation());
    now = SIGNING_TTL_MS;
    expect(state.signing.find(op.id)).toBe("expired");
    expect(ended).toEqual(["expired"]);
  });

  it("an end while the code is verified waits for the verification, which may end it otherwise", () => {
    const time = fakeTime();
    const ended: string[] = [];
    const state = createToolState({ ...time, onSigningEnd: (_, reason) => void ended.push(reason) });
    const release = vi.fn();
    const op = state.signing.start(operation(release));
    op.busy = true;
    time.advance(SIGNING_TTL_MS + 1);
    state.signing.end(op.id, "cancelled");
    expect(state.signing.find(op.id)).toBe(op);
    expect(release).not.toHaveBeenCalled();
    expect(state.signing.settle(op.id)).toBe("expired");
    expect(ended).toEqual(["expired"]);
    expect(state.signing.find(op.id)).toBe("expired");

    const signed = state.signing.start(operation());
    signed.busy = true;
    state.dispose();
    expect(state.signing.settle(signed.id, "signed")).toBe("signed");
    expect(ended).toEqual(["expired", "signed"]);
    const living = state.signing.start(operation());
    living.busy = true;
    expect(state.signing.settle(living.id)).toBeUndefined();
    expect(state.signing.find(living.id)).toBe(living);
  });

  it("dispose cancels the living operation and forgets the scans", () => {
    const time = fakeTime();
    const ended: string[] = [];
    const state = createToolState({ ...time, onSigningEnd: (_, reason) => void ended.push(reason) });
    state.signing.start(operation());
    state.scans.set("s1", { companyId: "c1", id: "s1", invoices: [], period: "1-yil" });
    state.dispose();
    expect(ended).toEqual(["cancelled"]);
    expect(state.scans.size).toBe(0);
  });
});
