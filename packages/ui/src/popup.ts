import * as stylex from "@stylexjs/stylex";
import { useCallback, useRef, useState } from "react";
import { classNameStyle, sx, type StyleEntry } from "./style.tsx";

export type TransitionStatus = "starting" | "ending" | "idle" | undefined;
export type PopupSide = "bottom" | "inline-end" | "inline-start" | "left" | "right" | "top";
export type PopupAlign = "center" | "end" | "start";

export const POPUP_STYLES = stylex.create({
  positioner: { zIndex: 50, isolation: "isolate", outline: "none" },
  surface: {
    backgroundColor: "var(--popover)",
    color: "var(--popover-foreground)",
    fontSize: ".875rem",
    borderWidth: 1,
    borderStyle: "solid",
    borderColor: "var(--border)",
    borderRadius: "var(--radius)",
    opacity: 1,
    transform: "scale(1)",
    transformOrigin: "var(--transform-origin)",
    transitionProperty: "opacity, transform",
    transitionDuration: { default: ".15s", "@media (prefers-reduced-motion: reduce)": "0s" },
    transitionTimingFunction: "cubic-bezier(.22, 1, .36, 1)",
    outline: "none",
  },
  hidden: { opacity: 0, transform: "scale(.97)" },
  instant: { transitionDuration: "0s" },
});

// Opening from the keyboard shows a popup at once; only pointer openings animate.
let keyboardInput = false;
if (typeof document !== "undefined") {
  document.addEventListener("keydown", () => (keyboardInput = true), true);
  document.addEventListener("pointerdown", () => (keyboardInput = false), true);
}

export function lastInputWasKeyboard(): boolean {
  return keyboardInput;
}

export function isTransitioning(status: TransitionStatus): boolean {
  return status === "starting" || status === "ending";
}

export function popupTransitionStyles(status: TransitionStatus) {
  return [
    isTransitioning(status) && POPUP_STYLES.hidden,
    (status === "ending" || keyboardInput) && POPUP_STYLES.instant,
  ];
}

/**
 * The class of a popup surface as its state changes: the shared surface, the popup's own look, the open and close
 * transition unless `animate` is false, then the caller's class and style.
 */
export function popupClassName(own: StyleEntry, className?: string, style?: StyleEntry, animate = true) {
  return (state: { transitionStatus: TransitionStatus }) =>
    sx(
      POPUP_STYLES.surface,
      own,
      animate && popupTransitionStyles(state.transitionStatus),
      classNameStyle(className),
      style,
    ).className ?? "";
}

const SIDES: readonly string[] = ["bottom", "inline-end", "inline-start", "left", "right", "top"];
const ALIGNS: readonly string[] = ["center", "end", "start"];

/** Props for a Positioner, spread onto it whole. */
export interface StablePlacement {
  ref: (element: HTMLElement | null) => void;
  side: PopupSide;
  align: PopupAlign;
  collisionAvoidance?: { side: "none"; align: "shift"; fallbackAxisSide: "none" };
}

/**
 * Keeps an open popup on the side where it first showed, so a list that shrinks or grows while filtering does not
 * jump across its anchor. Reopening may choose afresh.
 */
export function useStablePlacement(side: PopupSide, align: PopupAlign): StablePlacement {
  const [frozen, setFrozen] = useState<{ side: PopupSide; align: PopupAlign } | null>(null);
  const cleanup = useRef<(() => void) | null>(null);
  const ref = useCallback((element: HTMLElement | null) => {
    cleanup.current?.();
    cleanup.current = null;
    setFrozen(null);
    if (!element) return;
    let frame = 0;
    const check = () => {
      cancelAnimationFrame(frame);
      setFrozen(null);
      if (element.hidden) return;
      frame = requestAnimationFrame(() => {
        const chosenSide = element.getAttribute("data-side") ?? "";
        const chosenAlign = element.getAttribute("data-align") ?? "";
        if (SIDES.includes(chosenSide) && ALIGNS.includes(chosenAlign)) {
          setFrozen({ side: chosenSide as PopupSide, align: chosenAlign as PopupAlign });
        }
      });
    };
    const observer = new MutationObserver(check);
    observer.observe(element, { attributes: true, attributeFilter: ["hidden"] });
    check();
    cleanup.current = () => {
      cancelAnimationFrame(frame);
      observer.disconnect();
    };
  }, []);
  if (!frozen) return { ref, side, align };
  return {
    ref,
    side: frozen.side,
    align: frozen.align,
    collisionAvoidance: { side: "none", align: "shift", fallbackAxisSide: "none" },
  };
}

/** Where a popup stands beside its anchor, as the kit's popup contents take it. */
export interface PopupPlacement {
  side?: PopupSide;
  align?: PopupAlign;
  sideOffset?: number;
  alignOffset?: number;
}

/** Props for a popup's Positioner, spread onto it whole: the stable placement, the offsets and the shared layer. */
export function usePopupPositioner({ side = "bottom", align = "center", sideOffset = 4, alignOffset = 0 }: PopupPlacement) {
  const placement = useStablePlacement(side, align);
  return { ...placement, sideOffset, alignOffset, ...sx(POPUP_STYLES.positioner) };
}
