import * as stylex from "@stylexjs/stylex";
import { ChevronRight } from "lucide-react";
import { useState, type ReactNode } from "react";
import { FieldError } from "./field.tsx";
import { sx, TEXT_TRIM } from "./style.tsx";
import { spacingTokens, typographyTokens } from "./tokens.stylex.ts";

const styles = stylex.create({
  section: { display: "flex", flexDirection: "column", gap: spacingTokens.space3 },
  sectionHeader: { display: "flex", flexDirection: "column", gap: spacingTokens.space1, paddingInline: spacingTokens.space1 },
  sectionTitle: {
    fontSize: typographyTokens.textSm,
    fontWeight: typographyTokens.weightMedium,
    lineHeight: 1.4,
    color: "var(--foreground)",
    margin: 0,
  },
  sectionDescription: {
    fontSize: typographyTokens.textXs,
    lineHeight: 1.5,
    color: "var(--muted-foreground)",
    textWrap: "pretty",
    margin: 0,
  },
  card: { display: "flex", flexDirection: "column", backgroundColor: "var(--card)", borderRadius: "var(--radius)" },
  // In a narrow window a control that does not fit beside its label goes under it instead of out of the card.
  row: {
    display: "flex",
    flexWrap: "wrap",
    columnGap: spacingTokens.space4,
    rowGap: spacingTokens.space2,
    minHeight: spacingTokens.space12,
    paddingBlock: spacingTokens.space2,
    paddingInline: spacingTokens.space4,
    // A field may carry an error or a note under its control: the label then keeps to the control's
    // first line instead of the middle of the whole column.
    alignItems: { default: "center", ":has(> [data-slot=settings-control] > [data-slot=settings-field])": "baseline" },
    borderTopWidth: { default: 1, ":first-child": 0 },
    borderTopStyle: "solid",
    borderTopColor: "var(--divider)",
  },
  rowTop: { alignItems: "flex-start" },
  labelColumn: { display: "flex", flexDirection: "column", gap: 2, minWidth: 0, flexGrow: 1, flexShrink: 1, flexBasis: "13rem" },
  labelFill: { flexGrow: 0, flexShrink: 0, flexBasis: "13rem", width: "13rem" },
  labelTop: { paddingTop: spacingTokens.space2 },
  label: { fontSize: typographyTokens.textSm, lineHeight: 1.4, color: "var(--foreground)" },
  hint: { fontSize: typographyTokens.textXs, lineHeight: 1.5, color: "var(--muted-foreground)", textWrap: "pretty" },
  control: { display: "flex", alignItems: "center", gap: spacingTokens.space2, justifyContent: "flex-end", minWidth: 0 },
  controlFit: { flexShrink: 0, maxWidth: "70%" },
  controlFill: { flexGrow: 1, flexShrink: 1, flexBasis: "14rem" },
  field: { display: "flex", flexDirection: "column", flex: 1, gap: spacingTokens.space1, minWidth: 0 },
  fieldEnd: { alignItems: "flex-end", textAlign: "end" },
  fieldPad: { paddingInline: spacingTokens.space4 },
  note: {
    display: "flex",
    alignItems: "center",
    flexWrap: "wrap",
    gap: spacingTokens.space2,
    fontSize: typographyTokens.textXs,
    lineHeight: 1.5,
    color: "var(--muted-foreground)",
    paddingInline: spacingTokens.space4,
  },
  value: {
    fontSize: typographyTokens.textSm,
    lineHeight: 1.4,
    fontVariantNumeric: "tabular-nums",
    color: "var(--foreground)",
    overflow: "hidden",
    textOverflow: "ellipsis",
    whiteSpace: "nowrap",
    minWidth: 0,
  },
  error: { color: "var(--destructive)" },
  muted: { color: "var(--muted-foreground)" },
  warning: { color: "var(--warning)" },
  summary: {
    display: "flex",
    alignItems: "center",
    gap: spacingTokens.space2,
    fontSize: typographyTokens.textSm,
    fontWeight: typographyTokens.weightMedium,
    color: "var(--foreground)",
    paddingInline: spacingTokens.space1,
    borderRadius: "var(--radius)",
    cursor: "pointer",
    userSelect: "none",
    listStyle: "none",
    outlineStyle: { default: "none", ":focus-visible": "solid" },
    outlineWidth: 1,
    outlineColor: "var(--ring)",
    outlineOffset: 4,
    "::-webkit-details-marker": { display: "none" },
  },
  chevron: {
    width: "1rem",
    height: "1rem",
    color: "var(--muted-foreground)",
    transitionProperty: "transform",
    transitionDuration: { default: ".15s", "@media (prefers-reduced-motion: reduce)": "0s" },
  },
  chevronOpen: { transform: "rotate(90deg)" },
  summaryHint: { fontSize: typographyTokens.textXs, fontWeight: typographyTokens.weightRegular, color: "var(--muted-foreground)" },
  disclosureBody: { paddingTop: spacingTokens.space3 },
});

export function SettingsSection({ title, description, children }: { title: ReactNode; description?: ReactNode; children?: ReactNode }) {
  return (
    <section data-slot="settings-section" {...sx(styles.section)}>
      <div {...sx(styles.sectionHeader)}>
        <h2 {...sx(styles.sectionTitle)}>{title}</h2>
        {description !== undefined && <p {...sx(styles.sectionDescription)}>{description}</p>}
      </div>
      <div data-slot="settings-card" {...sx(styles.card)}>
        {children}
      </div>
    </section>
  );
}

export interface SettingsRowProps {
  label?: ReactNode;
  hint?: ReactNode;
  htmlFor?: string;
  id?: string;
  align?: "center" | "top";
  fill?: boolean;
  children?: ReactNode;
}

export function SettingsRow({ label, hint, htmlFor, id, align = "center", fill = false, children }: SettingsRowProps) {
  const hasLabel = label !== undefined;
  return (
    <div data-slot="settings-row" {...sx(styles.row, align === "top" && styles.rowTop)}>
      {hasLabel && (
        <div {...sx(styles.labelColumn, fill && styles.labelFill, align === "top" && styles.labelTop)}>
          {htmlFor ? (
            <label htmlFor={htmlFor} {...sx(styles.label)}>
              {label}
            </label>
          ) : (
            <span id={id ? `${id}-label` : undefined} {...sx(styles.label)}>
              {label}
            </span>
          )}
          {hint !== undefined && (
            <span id={id ? `${id}-hint` : undefined} {...sx(styles.hint)}>
              {hint}
            </span>
          )}
        </div>
      )}
      <div data-slot="settings-control" {...sx(styles.control, fill || !hasLabel ? styles.controlFill : styles.controlFit)}>{children}</div>
    </div>
  );
}

export interface SettingsFieldProps {
  id: string;
  children: (describedBy: string | undefined) => ReactNode;
  error?: ReactNode;
  errorAction?: ReactNode;
  note?: ReactNode;
  align?: "start" | "end";
}

export function settingsDescribedBy(id: string, hasError: boolean, hasNote: boolean): string | undefined {
  if (hasError) return `${id}-error`;
  if (hasNote) return `${id}-note`;
  return undefined;
}

const present = (node: ReactNode) => node !== undefined && node !== null && node !== false && node !== "";

export function SettingsField({ id, children, error, errorAction, note, align = "start" }: SettingsFieldProps) {
  const hasError = present(error);
  const hasNote = present(note);
  return (
    <div data-slot="settings-field" {...sx(styles.field, align === "end" && styles.fieldEnd)}>
      {children(settingsDescribedBy(id, hasError, hasNote))}
      {hasError ? (
        <FieldError id={`${id}-error`} style={styles.fieldPad}>
          {error}
          {errorAction !== undefined && <> {errorAction}</>}
        </FieldError>
      ) : hasNote ? (
        <div id={`${id}-note`} {...sx(styles.note)}>
          {note}
        </div>
      ) : null}
    </div>
  );
}

export function SettingsValue({ tone = "default", children }: { tone?: "default" | "error" | "muted" | "warning"; children?: ReactNode }) {
  return (
    <span data-slot="settings-value" {...sx(styles.value, TEXT_TRIM, tone !== "default" && styles[tone])}>
      {children}
    </span>
  );
}

export function SettingsDisclosure({ label, hint, defaultOpen = false, children }: { label: ReactNode; hint?: ReactNode; defaultOpen?: boolean; children?: ReactNode }) {
  const [open, setOpen] = useState(defaultOpen);
  return (
    <details data-slot="settings-disclosure" open={open} onToggle={(event) => setOpen(event.currentTarget.open)}>
      <summary {...sx(styles.summary)}>
        <ChevronRight aria-hidden="true" {...sx(styles.chevron, open && styles.chevronOpen)} />
        <span {...sx(TEXT_TRIM)}>{label}</span>
        {hint !== undefined && <span {...sx(styles.summaryHint, TEXT_TRIM)}>{hint}</span>}
      </summary>
      <div {...sx(styles.disclosureBody)}>{children}</div>
    </details>
  );
}
