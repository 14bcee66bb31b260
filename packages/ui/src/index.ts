export * from "./theme.ts";
export { initTextInk } from "./text-ink.ts";
// The style tokens are imported from "@korvane/ui/tokens.stylex.ts" itself: the style compiler only resolves
// variables that come straight from a .stylex file.
export { classNameStyle, sx, TEXT_TRIM, wrapTextChildren, type StyleEntry, type StyleXStyles } from "./style.tsx";

export * from "./button.tsx";
export * from "./badge.tsx";
export { Kbd, type KbdProps } from "./kbd.tsx";
export * from "./progress.tsx";
export * from "./split-button.tsx";
export * from "./wordmark.tsx";
export * from "./mcp-logo.tsx";

export * from "./label.tsx";
export * from "./field.tsx";
export * from "./input.tsx";
export * from "./textarea.tsx";
export * from "./masked-input.tsx";
export * from "./checkbox.tsx";
export * from "./switch.tsx";
export * from "./otp-input.tsx";
export * from "./choice-chips.tsx";

export {
  isTransitioning,
  lastInputWasKeyboard,
  POPUP_STYLES,
  popupTransitionStyles,
  useStablePlacement,
  type PopupAlign,
  type PopupSide,
  type StablePlacement,
  type TransitionStatus,
} from "./popup.ts";
export { foldShortcut } from "./menu-shortcuts.ts";
export * from "./dropdown-menu.tsx";
export * from "./select.tsx";
export * from "./combobox.tsx";
export * from "./popover.tsx";
export * from "./tooltip.tsx";
export * from "./dialog.tsx";
export * from "./alert-dialog.tsx";
export * from "./command.tsx";
export * from "./toaster.tsx";

export { evaluateExpression, EXPRESSION_OPERATORS, MAX_EXPRESSION_DEPTH } from "./expression.ts";
export * from "./number-input.tsx";

export {
  CalendarDate,
  DATE_INPUT_HINT,
  DATE_INPUT_TEXTS,
  dateRangeProblem,
  describeCalendarDate,
  formatCalendarDate,
  makeDate,
  parseCalendarDate,
  type DateDirection,
} from "./calendar-date.ts";
export { parseTurkishDate } from "./turkish-date.ts";
export * from "./calendar.tsx";
export * from "./date-input.tsx";

export { foldTurkish, matchesSearch } from "./search.ts";
export * from "./list-selection.ts";
export * from "./searchable-list.tsx";
export * from "./list-detail-layout.tsx";
export * from "./empty-state.tsx";
export * from "./format.ts";

export * from "./screen.tsx";
export * from "./settings.tsx";
export * from "./sidebar.tsx";
