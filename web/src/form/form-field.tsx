// The row every editor field sits in (label, control, description, warning, error, with the ids that tie them
// together for assistive technology), titled sections, and messages that carry links to the legal texts.
import * as stylex from "@stylexjs/stylex";
import { openUrl } from "@korvane/framework/app";
import {
  Field,
  FieldDescription,
  FieldError,
  FieldLabel,
  FieldWarning,
  SourceLink,
  sx,
  toast,
  type StyleEntry,
} from "@korvane/ui";
import type { ReactNode } from "react";
import { INVOICE_WINDOW_WARNING, ISTISNA_VAT_RULE } from "../invoice/validation.ts";
import { LEGAL_REFERENCES, type LegalText } from "../invoice/reference.ts";

const styles = stylex.create({
  compactLabel: { fontSize: ".75rem", color: "var(--muted-foreground)" },
  section: { display: "flex", flexDirection: "column", gap: "1rem" },
  sectionHeader: { display: "flex", alignItems: "baseline", gap: ".75rem", flexWrap: "wrap" },
  heading: { fontSize: "1rem", fontWeight: 600, margin: 0 },
  hint: { fontSize: ".8125rem", color: "var(--muted-foreground)" },
});

export const OPEN_PAGE_FAILED_TEXT = "Sayfa tarayıcıda açılamadı. Tekrar dene.";

export interface FormFieldIds {
  control: string;
  label: string;
  description: string;
  warning: string;
  error: string;
}

export function formFieldIds(id: string): FormFieldIds {
  return {
    control: id,
    label: `${id}-label`,
    description: `${id}-description`,
    warning: `${id}-warning`,
    error: `${id}-error`,
  };
}

/** What the control's "aria-describedby" names: only the error while one shows, else description and warning. */
export function describedByIds(
  id: string,
  parts: { error?: unknown; description?: unknown; warning?: unknown },
): string | undefined {
  const ids = formFieldIds(id);
  if (present(parts.error)) return ids.error;
  const list = [present(parts.description) && ids.description, present(parts.warning) && ids.warning].filter(Boolean);
  return list.length > 0 ? list.join(" ") : undefined;
}

function present(value: unknown): boolean {
  return value !== undefined && value !== null && value !== false && value !== "";
}

export interface FormFieldProps {
  children: (describedBy: string | undefined) => ReactNode;
  compact?: boolean;
  description?: ReactNode;
  error?: string | undefined;
  /** The caller shows the error under `FieldErrorBelow`, with the same id, so the control still names it. */
  errorOutside?: boolean;
  id: string;
  label?: ReactNode;
  style?: StyleEntry;
  warning?: string | undefined;
}

export function FormField({ children, compact = false, description, error, errorOutside = false, id, label, style, warning }: FormFieldProps) {
  const ids = formFieldIds(id);
  const describedBy = describedByIds(id, { error, description, warning });
  return (
    <Field data-invalid={present(error) ? "" : undefined} style={style}>
      {label !== undefined && (
        <FieldLabel id={ids.label} htmlFor={ids.control} style={compact && styles.compactLabel}>
          {label}
        </FieldLabel>
      )}
      {children(describedBy)}
      {present(error) ? (
        !errorOutside && (
          <FieldError id={ids.error}>
            <FieldMessage>{error!}</FieldMessage>
          </FieldError>
        )
      ) : (
        <>
          {present(description) && <FieldDescription id={ids.description}>{description}</FieldDescription>}
          {present(warning) && (
            <FieldWarning id={ids.warning}>
              <FieldMessage>{warning!}</FieldMessage>
            </FieldWarning>
          )}
        </>
      )}
    </Field>
  );
}

/** The errors of fields that are too narrow to hold them, each under the id its field names. */
export function FieldErrorBelow({ errors, style }: { errors: ReadonlyArray<{ id: string; error: string | undefined }>; style?: StyleEntry }) {
  const shown = errors.filter((entry) => present(entry.error));
  if (shown.length === 0) return null;
  return (
    <div {...sx(style)}>
      {shown.map((entry) => (
        <FieldError key={entry.id} id={formFieldIds(entry.id).error}>
          <FieldMessage>{entry.error!}</FieldMessage>
        </FieldError>
      ))}
    </div>
  );
}

export function FormSection({ title, hint, children }: { title: string; hint?: ReactNode; children: ReactNode }) {
  return (
    <section aria-label={title} {...sx(styles.section)}>
      <div {...sx(styles.sectionHeader)}>
        <h2 {...sx(styles.heading)}>{title}</h2>
        {hint !== undefined && <span {...sx(styles.hint)}>{hint}</span>}
      </div>
      {children}
    </section>
  );
}

const LEGAL_MESSAGES: readonly LegalText[] = [INVOICE_WINDOW_WARNING, ISTISNA_VAT_RULE];

/** A text that is one of the domain's legal messages is shown with its links; any other as it is. */
export function FieldMessage({ children }: { children: string }) {
  const legal = LEGAL_MESSAGES.find((message) => message.text === children);
  return legal ? <LegalMessage message={legal} /> : <>{children}</>;
}

export async function openExternal(url: string): Promise<void> {
  try {
    await openUrl(url);
  } catch {
    toast.error(OPEN_PAGE_FAILED_TEXT);
  }
}

export function LegalMessage({ message }: { message: LegalText }) {
  return (
    <>
      {message.parts.map((part, index) =>
        typeof part === "string" ? (
          <span key={index}>{part}</span>
        ) : (
          <SourceLink
            key={index}
            href={LEGAL_REFERENCES[part.rule].url}
            label={LEGAL_REFERENCES[part.rule].label}
            onOpen={(href) => void openExternal(href)}
          >
            {part.text}
          </SourceLink>
        ),
      )}
    </>
  );
}
