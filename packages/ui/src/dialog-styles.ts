import * as stylex from "@stylexjs/stylex";
import { isTransitioning, type TransitionStatus } from "./popup.ts";
import { classNameStyle, sx, type StyleEntry } from "./style.tsx";

/** Overlay, surface and motion shared by the dialog, the confirmation dialog and the command palette. */
export const dialogStyles = stylex.create({
  overlay: {
    position: "fixed",
    inset: 0,
    zIndex: 50,
    backgroundColor: "var(--scrim, rgb(0 0 0 / .2))",
    opacity: 1,
    transitionProperty: "opacity",
    transitionDuration: ".2s",
  },
  overlayHidden: { opacity: 0 },
  overlayEnding: { transitionDuration: ".15s" },
  // The look of every modal surface, the command palette's too; where it sits is each one's own.
  surface: {
    backgroundColor: "var(--popover)",
    color: "var(--popover-foreground)",
    borderWidth: 1,
    borderStyle: "solid",
    borderColor: "var(--border)",
    borderRadius: "var(--radius)",
    overflow: "hidden",
    outline: "none",
    opacity: 1,
    transitionProperty: "opacity, transform",
    transitionDuration: ".26s",
    transitionTimingFunction: "cubic-bezier(.16, 1, .3, 1)",
  },
  popup: {
    position: "fixed",
    top: "50%",
    left: "50%",
    zIndex: 50,
    display: "flex",
    flexDirection: "column",
    width: "100%",
    maxWidth: "calc(100% - 2rem)",
    maxHeight: "calc(100% - 2rem)",
    fontSize: ".875rem",
    lineHeight: "1.25rem",
    transform: "translate(-50%, -50%) scale(1)",
  },
  popupHidden: {
    opacity: 0,
    transform: {
      default: "translate(-50%, -50%) scale(.96)",
      "@media (prefers-reduced-motion: reduce)": "translate(-50%, -50%) scale(1)",
    },
  },
  popupEnding: { transitionDuration: ".15s" },
  default: { maxWidth: { default: "calc(100% - 2rem)", "@media (min-width: 640px)": "28rem" } },
  lg: { maxWidth: { default: "calc(100% - 2rem)", "@media (min-width: 640px)": "42rem" } },
  sm: { maxWidth: { default: "calc(100% - 2rem)", "@media (min-width: 640px)": "20rem" } },
  text: { width: "auto", maxHeight: "calc(100% - 6rem)" },
  body: {
    display: "grid",
    gridTemplateColumns: "minmax(0, 1fr)",
    gap: "1rem",
    padding: "1rem",
    overflowY: "auto",
    minHeight: 0,
  },
  bodyText: { gridTemplateRows: "auto 1fr", overflowY: "hidden" },
  header: { display: "flex", flexDirection: "column", gap: ".5rem" },
  // The bar reaches the dialog's edges through the body's padding. Its own box stays inside the
  // column: a box widened by negative side margins would make the scrolling body wider than itself
  // (the body adds its end padding after it), so the bar's band is painted by a pseudo-element.
  footer: {
    position: "relative",
    isolation: "isolate",
    display: "flex",
    flexDirection: { default: "column-reverse", "@media (min-width: 640px)": "row" },
    justifyContent: { default: null, "@media (min-width: 640px)": "flex-end" },
    gap: ".5rem",
    paddingBlock: "1rem",
    marginBottom: "-1rem",
    "::before": {
      content: '""',
      position: "absolute",
      zIndex: -1,
      top: 0,
      bottom: 0,
      left: "-1rem",
      right: "-1rem",
      backgroundColor: "var(--muted)",
      borderTopWidth: 1,
      borderTopStyle: "solid",
      borderTopColor: "var(--border)",
    },
  },
  title: { fontSize: "1rem", fontWeight: 500, lineHeight: 1.25, fontFamily: "inherit", margin: 0 },
  description: { color: "var(--muted-foreground)", fontSize: ".875rem", lineHeight: "1.25rem", margin: 0 },
  close: { position: "absolute", top: ".5rem", right: ".5rem" },
});

/** The class of the dimmed backdrop as it fades in, and faster out. */
export function dialogOverlayClassName(state: { transitionStatus: TransitionStatus }): string {
  return (
    sx(
      dialogStyles.overlay,
      isTransitioning(state.transitionStatus) && dialogStyles.overlayHidden,
      state.transitionStatus === "ending" && dialogStyles.overlayEnding,
    ).className ?? ""
  );
}

/** The class of a dialog surface as it opens and closes: the shared surface, its own look, the caller's class and style. */
export function dialogPopupClassName(own: StyleEntry, className?: string, style?: StyleEntry) {
  return (state: { transitionStatus: TransitionStatus }) =>
    sx(
      dialogStyles.surface,
      dialogStyles.popup,
      own,
      isTransitioning(state.transitionStatus) && dialogStyles.popupHidden,
      state.transitionStatus === "ending" && dialogStyles.popupEnding,
      classNameStyle(className),
      style,
    ).className ?? "";
}
