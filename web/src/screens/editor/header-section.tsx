// The section "Fatura": invoice date and due date (coupled through the due days), invoice type with the
// exemption's note sentence, and the currency with its exchange rate.
import * as stylex from "@stylexjs/stylex";
import {
  Button,
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuTrigger,
  invoiceTypeLabel,
  makeDate,
  sx,
  type CalendarDate,
  type DatePreset,
} from "@korvane/ui";
import { ChevronDown } from "lucide-react";
import { useEffect } from "react";
import { useStore } from "@tanstack/react-form";
import { FormSection, LegalMessage } from "../../form/form-field.tsx";
import { ChoiceField } from "../../form/fields.tsx";
import { useFieldContext } from "../../form/contexts.ts";
import { useFieldError } from "../../form/field-error.ts";
import { FormField, formFieldIds } from "../../form/form-field.tsx";
import { ChoiceChips } from "@korvane/ui";
import { useToday } from "../../form/today.ts";
import { formatShortDate } from "../../invoice/dates.ts";
import { ISTISNA_CODES, istisnaCodeFromNote, isExportIstisna, withIstisnaNote } from "../../invoice/istisna.ts";
import { formatRate, parseRateNumber } from "../../invoice/numbers.ts";
import { TCMB_RATE_FAILED_TEXT } from "../../portal/catalog.ts";
import { DUE_DAY_PRESETS, INVOICE_TYPES, ISSUABLE_INVOICE_TYPES, legalRef, legalText } from "../../invoice/reference.ts";
import type { FieldMessages } from "../../invoice/validation.ts";
import type { InvoiceForm } from "../../records/index.ts";
import { MAIN_CURRENCY_OPTIONS, OtherCurrencyCombobox } from "./currency.tsx";
import { NO_LISTENERS, QUIET, type InvoiceEditorForm } from "./editor-form.ts";
import { dueDateDescription, dueDateForDays, dueDaysForDate, duePresetLabel, exemptionOf, invoiceDay } from "./header-rules.ts";
import { RateInput } from "./rate-input.tsx";
import type { RateDescription } from "./rate.tsx";

const styles = stylex.create({
  grid: { display: "grid", gridTemplateColumns: "repeat(auto-fit, minmax(14rem, 1fr))", gap: "1rem" },
  row: { display: "flex", alignItems: "center", gap: ".5rem", flexWrap: "wrap" },
  error: { color: "var(--destructive)" },
});

function calendarOf(date: Date): CalendarDate {
  return makeDate(date.getFullYear(), date.getMonth() + 1, date.getDate())!;
}

function dateOf(date: CalendarDate): Date {
  return new Date(date.year, date.month - 1, date.day);
}

export const INVOICE_DATE_PRESETS: readonly DatePreset[] = [
  { label: "Bugün", date: (today) => today },
  { label: "Dün", date: (today) => today.subtract({ days: 1 }) },
  { label: "Geçen ayın son günü", date: (today) => today.set({ day: 1 }).subtract({ days: 1 }) },
];

export function dueDatePresets(manualDate: string): DatePreset[] {
  return DUE_DAY_PRESETS.map((days) => ({
    label: duePresetLabel(days),
    date: (today: CalendarDate) => calendarOf(invoiceDay(manualDate, dateOf(today))).add({ days }),
  }));
}

export const EXEMPTION_CODE_OPTIONS = ISTISNA_CODES.map((row) => ({ value: row.code, label: `${row.code} · ${row.label}` }));

export const EXPORT_EXEMPTION_NOTE = legalText(
  legalRef("exportExemption", "KDV Kanunu 11/1-a"),
  " gerekçe cümlesi notun başına yazılır",
);

export function RateDescriptionText({ description }: { description: RateDescription | undefined }) {
  const now = useToday();
  if (!description) return null;
  switch (description.kind) {
    case "manual":
      return <>Elle girildi</>;
    case "error":
      return <span {...sx(styles.error)}>{TCMB_RATE_FAILED_TEXT}</span>;
    case "unpublished":
      return <>TCMB bu para birimi için kur yayınlamıyor. Kuru elle gir.</>;
    case "loading":
      return <>TCMB kuru alınıyor…</>;
    case "tcmb":
      return (
        <LegalMessage
          message={legalText(
            legalRef("tcmbRates", "TCMB döviz alış"),
            `, ${formatShortDate(description.publishedOn, now)} bülteni (${formatShortDate(description.validFor, now)} için)`,
          )}
        />
      );
  }
}

/** Applies the exemption to the form: the code and its sentence, each written only when it differs. */
export function applyExemption(form: InvoiceEditorForm): void {
  const values = form.state.values;
  const { code, note } = exemptionOf(values.invoiceSettings.istisnaCode, values.note);
  if (values.invoiceSettings.istisnaCode !== code) form.setFieldValue("invoiceSettings.istisnaCode", code, NO_LISTENERS);
  if (values.note !== note) form.setFieldValue("note", note, NO_LISTENERS);
}

function InvoiceTypeControl({ form }: { form: InvoiceEditorForm }) {
  const field = useFieldContext<string>();
  const error = useFieldError();
  const note = useStore(form.store, (state) => state.values.note);
  const value = field.state.value;
  const issuable = ISSUABLE_INVOICE_TYPES.includes(value);
  const options = ISSUABLE_INVOICE_TYPES.map((type) => ({ value: type, label: invoiceTypeLabel(type, INVOICE_TYPES) }));
  const others = INVOICE_TYPES.filter((type) => !ISSUABLE_INVOICE_TYPES.includes(type.value));
  const removable = value === "SATIS" && istisnaCodeFromNote(note) !== undefined;
  const description = removable ? (
    <Button
      variant="link"
      onClick={() => {
        form.setFieldValue("note", withIstisnaNote(undefined, form.getFieldValue("note")), NO_LISTENERS);
        document.querySelector<HTMLElement>(`#${CSS.escape(field.name)} [aria-checked="true"]`)?.focus();
      }}
    >
      Nottaki istisna cümlesini kaldır
    </Button>
  ) : undefined;
  return (
    <FormField id={field.name} label="Fatura tipi" description={description} error={error}>
      {(describedBy) => (
        <div {...sx(styles.row)}>
          <ChoiceChips<string>
            id={field.name}
            options={options}
            value={issuable ? value : null}
            onValueChange={(next) => {
              field.handleChange(next);
              field.handleBlur();
            }}
            aria-labelledby={formFieldIds(field.name).label}
            aria-describedby={describedBy}
            aria-invalid={error !== undefined || undefined}
          />
          <DropdownMenu>
            <DropdownMenuTrigger render={<Button variant="outline" />}>
              {issuable ? "Diğer tipler" : invoiceTypeLabel(value, INVOICE_TYPES)}
              <ChevronDown size={14} aria-hidden="true" />
            </DropdownMenuTrigger>
            <DropdownMenuContent>
              <DropdownMenuLabel>Bu tipler için GİB portalını kullan</DropdownMenuLabel>
              {others.map((type) => (
                <DropdownMenuItem key={type.value} disabled>
                  {invoiceTypeLabel(type.value, INVOICE_TYPES)}
                </DropdownMenuItem>
              ))}
            </DropdownMenuContent>
          </DropdownMenu>
        </div>
      )}
    </FormField>
  );
}

export function InvoiceTypeField({ form }: { form: InvoiceEditorForm }) {
  return (
    <form.AppField
      name="invoiceSettings.invoiceType"
      listeners={{ onChange: ({ value }) => value === "ISTISNA" && applyExemption(form) }}
      children={() => <InvoiceTypeControl form={form} />}
    />
  );
}

export interface InvoiceHeaderSectionProps {
  form: InvoiceEditorForm;
  rateDescription: RateDescription | undefined;
  values: InvoiceForm;
  warnings: FieldMessages;
}

export function InvoiceHeaderSection({ form, rateDescription, values, warnings }: InvoiceHeaderSectionProps) {
  const today = useToday();
  const { advancedFields, invoiceSettings } = values;
  const currency = invoiceSettings.currency;
  const istisna = invoiceSettings.invoiceType === "ISTISNA";

  // An exemption invoice always has its code (a form loaded from elsewhere may come without one).
  const missingCode = istisna && invoiceSettings.istisnaCode === undefined;
  useEffect(() => {
    if (missingCode) applyExemption(form);
  }, [missingCode, form]);

  return (
    <FormSection title="Fatura">
      <div {...sx(styles.grid)}>
        <form.AppField
          name="advancedFields.manualDate"
          listeners={{
            onChange: ({ value }) => {
              const due = dueDateForDays(value, form.getFieldValue("advancedFields.dueDays"), today);
              if (due !== undefined) form.setFieldValue("advancedFields.dueDate", due, NO_LISTENERS);
            },
          }}
          children={(field) => (
            <field.DateField
              label="Tarih"
              emptyIsToday
              presets={INVOICE_DATE_PRESETS}
              warning={warnings["advancedFields.manualDate"]}
            />
          )}
        />
        <form.AppField
          name="advancedFields.dueDate"
          listeners={{
            onChange: ({ value }) => {
              const days = dueDaysForDate(form.getFieldValue("advancedFields.manualDate"), value, today);
              if (days !== form.getFieldValue("advancedFields.dueDays")) {
                form.setFieldValue("advancedFields.dueDays", days, NO_LISTENERS);
              }
            },
          }}
          children={(field) => (
            <field.DateField
              label="Son ödeme tarihi"
              allowFuture
              presets={dueDatePresets(advancedFields.manualDate)}
              description={dueDateDescription(advancedFields.dueDays)}
            />
          )}
        />
      </div>
      <InvoiceTypeField form={form} />
      {istisna && invoiceSettings.istisnaCode !== undefined && (
        <form.AppField
          name="invoiceSettings.istisnaCode"
          listeners={{
            onChange: ({ value }) => {
              const note = withIstisnaNote(value, form.getFieldValue("note"));
              if (note !== form.getFieldValue("note")) form.setFieldValue("note", note, NO_LISTENERS);
            },
          }}
          children={(field) => (
            <field.SelectField
              label="İstisna nedeni"
              items={EXEMPTION_CODE_OPTIONS}
              description={
                isExportIstisna(invoiceSettings.istisnaCode) ? (
                  <LegalMessage message={EXPORT_EXEMPTION_NOTE} />
                ) : (
                  "Nedenini nota, cümlenin arkasına yaz"
                )
              }
            />
          )}
        />
      )}
      <div {...sx(styles.grid)}>
        <form.AppField
          name="invoiceSettings.currency"
          listeners={{
            onChange: () => {
              form.setFieldValue("invoiceSettings.currencyRate", "", QUIET);
              form.setFieldValue("advancedFields.currencyRateManual", false, NO_LISTENERS);
            },
          }}
          children={(field) => (
            <ChoiceField<string>
              label="Para birimi"
              options={MAIN_CURRENCY_OPTIONS}
              other={{
                label: MAIN_CURRENCY_OPTIONS.some((option) => option.value === currency) ? "Diğer" : currency,
                render: ({ autoFocus, id }) => (
                  <OtherCurrencyCombobox id={id} autoFocus={autoFocus} value={field.state.value} onChange={field.handleChange} />
                ),
              }}
            />
          )}
        />
        {currency !== "TRY" && (
          <div>
            <form.AppField
              name="invoiceSettings.currencyRate"
              children={() => (
                <RateInput
                  label="Döviz kuru"
                  format={formatRate}
                  read={parseRateNumber}
                  placeholder="0,0000"
                  step={0.01}
                  suffix="₺"
                  description={<RateDescriptionText description={rateDescription} />}
                  onTyped={() => form.setFieldValue("advancedFields.currencyRateManual", true, NO_LISTENERS)}
                />
              )}
            />
            {rateDescription?.kind === "manual" && rateDescription.tcmbAvailable && (
              <Button
                variant="link"
                onClick={() => {
                  form.setFieldValue("advancedFields.currencyRateManual", false, NO_LISTENERS);
                  document.getElementById("invoiceSettings.currencyRate")?.focus();
                }}
              >
                TCMB kurunu kullan
              </Button>
            )}
          </div>
        )}
      </div>
    </FormSection>
  );
}
