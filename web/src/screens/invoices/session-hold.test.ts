import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SMS_HOLD_LIMIT_MS, boundSessionHold } from "./session-hold";

function fakeDocument(state: DocumentVisibilityState = "visible") {
  const target = new EventTarget();
  const doc = {
    visibilityState: state,
    addEventListener: target.addEventListener.bind(target),
    removeEventListener: target.removeEventListener.bind(target),
    hide() {
      doc.visibilityState = "hidden";
      target.dispatchEvent(new Event("visibilitychange"));
    },
    show() {
      doc.visibilityState = "visible";
      target.dispatchEvent(new Event("visibilitychange"));
    },
  };
  return doc;
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("the bound of a held portal session", () => {
  it("ends the hold once the limit that agents get has passed, not before", () => {
    const onEnd = vi.fn();
    boundSessionHold(onEnd, { document: fakeDocument() });
    vi.advanceTimersByTime(SMS_HOLD_LIMIT_MS - 1);
    expect(onEnd).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(onEnd).toHaveBeenCalledExactlyOnceWith("expired");
    expect(SMS_HOLD_LIMIT_MS).toBe(180_000);
  });

  it("ends the hold when the page is hidden, once, and stops the timer", () => {
    const onEnd = vi.fn();
    const doc = fakeDocument();
    boundSessionHold(onEnd, { document: doc });
    doc.show();
    expect(onEnd).not.toHaveBeenCalled();
    doc.hide();
    doc.hide();
    vi.advanceTimersByTime(SMS_HOLD_LIMIT_MS);
    expect(onEnd).toHaveBeenCalledExactlyOnceWith("hidden");
  });

  it("ends at once a hold that starts behind a hidden page", async () => {
    const onEnd = vi.fn();
    boundSessionHold(onEnd, { document: fakeDocument("hidden") });
    await Promise.resolve();
    expect(onEnd).toHaveBeenCalledExactlyOnceWith("hidden");
  });

  it("does nothing after it was stopped", () => {
    const onEnd = vi.fn();
    const doc = fakeDocument();
    const stop = boundSessionHold(onEnd, { document: doc, limitMs: 10 });
    stop();
    doc.hide();
    vi.advanceTimersByTime(20);
    expect(onEnd).not.toHaveBeenCalled();
  });
});
