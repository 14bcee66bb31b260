import { act, renderHook, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { lastInputWasKeyboard, POPUP_STYLES, popupTransitionStyles, useStablePlacement } from "./popup.ts";

describe("useStablePlacement", () => {
  it("freezes the side the popup first showed on and lets go when it hides", async () => {
    const { result } = renderHook(() => useStablePlacement("bottom", "start"));
    expect(result.current).toMatchObject({ side: "bottom", align: "start" });
    expect(result.current.collisionAvoidance).toBeUndefined();

    const positioner = document.createElement("div");
    positioner.setAttribute("data-side", "top");
    positioner.setAttribute("data-align", "end");
    act(() => result.current.ref(positioner));
    await waitFor(() => expect(result.current.side).toBe("top"));
    expect(result.current.align).toBe("end");
    expect(result.current.collisionAvoidance).toEqual({ side: "none", align: "shift", fallbackAxisSide: "none" });

    await act(async () => {
      positioner.hidden = true;
      await new Promise((resolve) => setTimeout(resolve, 0));
    });
    expect(result.current).toMatchObject({ side: "bottom", align: "start" });
    act(() => result.current.ref(null));
  });

  it("ignores a side it does not know", async () => {
    const { result } = renderHook(() => useStablePlacement("bottom", "center"));
    const positioner = document.createElement("div");
    positioner.setAttribute("data-side", "diagonal");
    positioner.setAttribute("data-align", "center");
    act(() => result.current.ref(positioner));
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(result.current.collisionAvoidance).toBeUndefined();
    act(() => result.current.ref(null));
  });
});

describe("popup transitions", () => {
  it("animate after a pointer press and show at once after a key press", () => {
    document.dispatchEvent(new Event("pointerdown"));
    expect(lastInputWasKeyboard()).toBe(false);
    expect(popupTransitionStyles("starting")).toEqual([POPUP_STYLES.hidden, false]);
    document.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter" }));
    expect(lastInputWasKeyboard()).toBe(true);
    expect(popupTransitionStyles("starting")).toEqual([POPUP_STYLES.hidden, POPUP_STYLES.instant]);
    document.dispatchEvent(new Event("pointerdown"));
    expect(popupTransitionStyles("ending")).toEqual([POPUP_STYLES.hidden, POPUP_STYLES.instant]);
    expect(popupTransitionStyles("idle")).toEqual([false, false]);
  });
});
