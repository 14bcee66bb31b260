import * as stylex from "@stylexjs/stylex";

/** The look shared by every text-like control: inputs, text areas, OTP cells, select triggers, the date field. */
export const controlStyles = stylex.create({
  base: {
    borderWidth: 1,
    borderStyle: "solid",
    borderColor: {
      default: "var(--input)",
      ":hover": {
        default: null,
        "@media (hover: hover)": "var(--input-hover, color-mix(in srgb, var(--input) 80%, var(--foreground)))",
      },
      ":focus-visible": "var(--ring)",
    },
    backgroundColor: "var(--input-background, transparent)",
    color: "var(--foreground)",
    fontSize: ".875rem",
    lineHeight: "1.25rem",
    outline: "none",
    boxShadow: { default: null, ":focus-visible": "0 0 0 1px var(--ring)" },
    transitionProperty: "border-color, background-color, color",
    transitionDuration: { default: ".15s", ":focus-visible": "0s", "@media (prefers-reduced-motion: reduce)": "0s" },
    transitionTimingFunction: "cubic-bezier(.2, 0, 0, 1)",
    // A control scrolled into view by the focus keeps its ring inside the scrolling pane.
    scrollMarginBlock: ".5rem",
    // An example such as "1234567890" must not read as a value already typed: fainter than the
    // muted text, which labels real data elsewhere.
    "::placeholder": { color: "color-mix(in srgb, var(--muted-foreground) 62%, transparent)" },
  },
  // Focus shown while anything inside has focus (composite controls such as the date field).
  focusWithin: {
    borderColor: {
      default: "var(--input)",
      ":hover": {
        default: null,
        "@media (hover: hover)": "var(--input-hover, color-mix(in srgb, var(--input) 80%, var(--foreground)))",
      },
      ":focus-within": "var(--ring)",
    },
    boxShadow: { default: null, ":focus-within": "0 0 0 1px var(--ring)" },
  },
  invalid: {
    borderColor: "var(--destructive)",
    boxShadow: {
      default: "0 0 0 3px color-mix(in srgb, var(--destructive) 20%, transparent)",
      ":focus-visible": "0 0 0 1px var(--destructive)",
      ":focus-within": "0 0 0 1px var(--destructive)",
    },
  },
  // The one-line text field: a full-width pill; each field sets its own inline padding.
  field: {
    display: "block",
    height: "2.5rem",
    width: "100%",
    minWidth: 0,
    borderRadius: 9999,
    // Asymmetric block padding puts the x-height, not the line box, in the optical centre.
    paddingTop: "calc(.25rem + .0535em)",
    paddingBottom: "calc(.25rem - .0535em)",
  },
  disabled: {
    backgroundColor: "var(--muted)",
    opacity: 0.5,
    cursor: "not-allowed",
    pointerEvents: "none",
  },
});

/** `aria-invalid` counts when present and not the text "false". */
export function isAriaInvalid(value: unknown): boolean {
  return value !== undefined && value !== null && value !== false && String(value) !== "false";
}
