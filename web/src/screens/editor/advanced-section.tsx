// The folded section "Gelişmiş": time, amount to pay and the waybill, open at first when any of them is filled.
import * as stylex from "@stylexjs/stylex";
import { sx } from "@korvane/ui";
import { ChevronRight } from "lucide-react";
import { useState } from "react";
import { formatUnitPrice } from "../../invoice/numbers.ts";
import type { FieldMessages } from "../../invoice/validation.ts";
import type { AdvancedFields } from "../../records/index.ts";
import { currencySymbol } from "./currency.tsx";
import type { InvoiceEditorForm } from "./editor-form.ts";
import { RateInput } from "./rate-input.tsx";

const styles = stylex.create({
  details: { display: "flex", flexDirection: "column", gap: "1rem" },
  summary: { display: "flex", alignItems: "center", gap: ".5rem", cursor: "pointer", listStyle: "none", "::-webkit-details-marker": { display: "none" } },
  // The summary drops the engine's own marker for a chevron that turns as the section opens.
  chevron: {
    flexShrink: 0,
    color: "var(--muted-foreground)",
    transitionProperty: "transform",
    transitionDuration: { default: ".15s", "@media (prefers-reduced-motion: reduce)": "0s" },
  },
  chevronOpen: { transform: "rotate(90deg)" },
  heading: { fontSize: "1rem", fontWeight: 600, margin: 0, display: "inline" },
  hint: { fontSize: ".8125rem", color: "var(--muted-foreground)" },
  grid: { display: "grid", gridTemplateColumns: "repeat(auto-fit, minmax(14rem, 1fr))", gap: "1rem", paddingTop: "1rem" },
});

export function advancedFilled(fields: AdvancedFields): boolean {
  return [fields.manualTime, fields.paymentTotal, fields.irsaliyeNumarasi, fields.irsaliyeTarihi].some((text) => text.trim() !== "");
}

export interface AdvancedSectionProps {
  currency: string;
  form: InvoiceEditorForm;
  total: number;
  warnings: FieldMessages;
}

export function AdvancedSection({ currency, form, total, warnings }: AdvancedSectionProps) {
  const [open, setOpen] = useState(() => advancedFilled(form.state.values.advancedFields));
  return (
    <details open={open} onToggle={(event) => setOpen(event.currentTarget.open)} {...sx(styles.details)}>
      <summary {...sx(styles.summary)}>
        <ChevronRight size={16} aria-hidden="true" {...sx(styles.chevron, open && styles.chevronOpen)} />
        <h2 {...sx(styles.heading)}>Gelişmiş</h2>
        <span {...sx(styles.hint)}>Saat, ödenecek tutar, irsaliye</span>
      </summary>
      <div {...sx(styles.grid)}>
        <form.AppField
          name="advancedFields.manualTime"
          children={(field) => <field.TimeField label="Saat" description="Boş bırakırsan GİB’e gönderdiğin an yazılır" />}
        />
        <form.AppField
          name="advancedFields.paymentTotal"
          children={() => (
            <RateInput
              label="Ödenecek tutar"
              description="Boş bırakırsan genel toplam kullanılır"
              format={formatUnitPrice}
              placeholder={formatUnitPrice(total)}
              suffix={currencySymbol(currency)}
            />
          )}
        />
        <form.AppField name="advancedFields.irsaliyeNumarasi" children={(field) => <field.TextField label="İrsaliye numarası" />} />
        <form.AppField
          name="advancedFields.irsaliyeTarihi"
          children={(field) => <field.DateField label="İrsaliye tarihi" warning={warnings["advancedFields.irsaliyeTarihi"]} />}
        />
      </div>
    </details>
  );
}
