import { ChoiceChips, Input, Label, Switch, invoiceTypeLabel, sx } from "@korvane/ui";
import * as stylex from "@stylexjs/stylex";
import { useId, useState, type ReactNode } from "react";
import { customerDefaults } from "../../invoice/customers";
import { INVOICE_TYPES, ISSUABLE_INVOICE_TYPES } from "../../invoice/reference";
import { istisnaVatProblem } from "../../invoice/validation";
import type { Customer } from "../../records";
import { PDFLanguageChips } from "../editor/recipient-widgets";
import { CurrencyChips } from "./currency-chips";
import { integerCheck, otherVatRate, ValidatedInput } from "./validated-input";

export const VAT_DRAFT_PROBLEM = "KDV oranını 0 ile 100 arasında tam sayı olarak yaz";
export const DAYS_DRAFT_PROBLEM = "Gün sayısını 0 ile 365 arasında tam sayı olarak yaz";
const daysCheck = integerCheck(0, 365, DAYS_DRAFT_PROBLEM);

const styles = stylex.create({
  root: { display: "flex", flexDirection: "column", gap: "1rem" },
  heading: { margin: 0, fontSize: "1rem", fontWeight: 500 },
  text: { margin: 0, fontSize: ".8125rem", color: "var(--muted-foreground)" },
  row: { display: "flex", flexDirection: "column", gap: ".375rem" },
  inline: { display: "flex", alignItems: "center", gap: ".5rem" },
});

const typeLabel = (code: string) => invoiceTypeLabel(code, INVOICE_TYPES);

function Row({ label, id, description, children }: { label: string; id: string; description?: ReactNode; children: ReactNode }) {
  return (
    <div {...sx(styles.row)}>
      <span id={`${id}-label`} {...sx(styles.heading)} style={{ fontSize: ".875rem" }}>
        {label}
      </span>
      {children}
      {description !== undefined && <p {...sx(styles.text)}>{description}</p>}
    </div>
  );
}

export interface CustomerDefaultsProps {
  customer: Customer;
  onChange: (patch: Partial<Customer>) => void;
}

export function CustomerDefaults({ customer, onChange }: CustomerDefaultsProps) {
  const id = useId();
  const shown = customerDefaults(customer);
  // A chip or the switch drops the draft of the free input with its message.
  const [vatKey, setVatKey] = useState(0);
  const [daysKey, setDaysKey] = useState(0);
  const vatChips = [20, 10, 1, 0];
  const vatProblem = istisnaVatProblem(customer).VATRate;

  return (
    <section {...sx(styles.root)} aria-labelledby={`${id}-heading`}>
      <h3 id={`${id}-heading`} {...sx(styles.heading)}>
        Fatura varsayılanları
      </h3>
      <p {...sx(styles.text)}>Bu müşteriyi seçince fatura bunlarla başlar. Her faturadan sonra kendiliğinden güncellenir.</p>

      <Row label="Para birimi" id={`${id}-currency`} {...(shown.currency ? {} : { description: "Seçilmezse faturanın para birimi kalır" })}>
        <CurrencyChips labelledBy={`${id}-currency-label`} value={shown.currency} onChange={(currency) => onChange({ currency })} />
      </Row>

      <Row
        label="Fatura tipi"
        id={`${id}-type`}
        {...(ISSUABLE_INVOICE_TYPES.includes(shown.invoiceType)
          ? {}
          : { description: `Kayıtlı tip ${typeLabel(shown.invoiceType)}: Korvane bu tipi desteklemiyor. Satış ya da İstisna seç.` })}
      >
        <ChoiceChips
          aria-labelledby={`${id}-type-label`}
          options={ISSUABLE_INVOICE_TYPES.map((code) => ({ value: code, label: typeLabel(code) }))}
          value={ISSUABLE_INVOICE_TYPES.includes(shown.invoiceType) ? shown.invoiceType : null}
          onValueChange={(invoiceType) => invoiceType && onChange({ invoiceType })}
        />
      </Row>

      <Row label="PDF dili" id={`${id}-language`}>
        <PDFLanguageChips aria-labelledby={`${id}-language-label`} value={shown.pdfLanguage} onChange={(pdfLanguage) => onChange({ pdfLanguage })} />
      </Row>

      <Row label="KDV oranı" id={`${id}-vat`} description="Hizmetteki: satırlar hizmetin kendi KDV oranıyla gelir">
        <ChoiceChips<string>
          aria-labelledby={`${id}-vat-label`}
          options={[{ value: "service", label: "Hizmetteki" }, ...vatChips.map((rate) => ({ value: String(rate), label: `%${rate}` }))]}
          value={customer.VATRate === undefined ? "service" : vatChips.includes(customer.VATRate) ? String(customer.VATRate) : null}
          onValueChange={(value) => {
            setVatKey((k) => k + 1);
            if (value === "service") {
              const patch: Partial<Customer> = { VATRate: undefined };
              onChange(patch);
            } else if (value !== null) onChange({ VATRate: Number(value) });
          }}
          other={otherVatRate({
            draftKey: vatKey,
            stored: customer.VATRate,
            problem: VAT_DRAFT_PROBLEM,
            onValid: (VATRate) => onChange({ VATRate }),
            ...(vatProblem ? { error: vatProblem } : {}),
          })}
        />
      </Row>

      <Row label="Son ödeme tarihi" id={`${id}-due`} description="Fatura tarihinden bu kadar gün sonrası PDF’e yazılır. GİB’e gönderilmez.">
        <div {...sx(styles.inline)}>
          <Switch
            aria-labelledby={`${id}-due-label`}
            checked={customer.dueDays !== undefined}
            onCheckedChange={(on) => {
              setDaysKey((k) => k + 1);
              onChange({ dueDays: on ? 14 : undefined });
            }}
          />
          {customer.dueDays !== undefined && (
            <>
              <ValidatedInput
                key={daysKey}
                id={`${id}-days`}
                aria-label="Kaç gün sonra"
                inputMode="numeric"
                storedText={String(customer.dueDays)}
                check={daysCheck}
                onValid={(dueDays) => onChange({ dueDays })}
              />
              <Label htmlFor={`${id}-days`}>gün</Label>
            </>
          )}
        </div>
      </Row>
    </section>
  );
}
