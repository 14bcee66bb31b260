// The section "Müşteri": who the invoice is for. It suggests saved customers while the title is typed, notices
// a saved customer with the same tax number, and looks a new tax number up on the portal.
import * as stylex from "@stylexjs/stylex";
import { Button, sx } from "@korvane/ui";
import type { ReactNode } from "react";
import { applyCustomerToForm, customerDisplayName, findCustomerByTaxId, findSavedCustomer } from "../../invoice/customers.ts";
import { countryMatches, countryOptions } from "../../invoice/countries.ts";
import { FOREIGN_TAX_ID } from "../../invoice/tax-ids.ts";
import type { Customer, InvoiceRecipient } from "../../records/index.ts";
import { useFieldError } from "../../form/field-error.ts";
import { useFieldContext } from "../../form/contexts.ts";
import { FormField, FormSection } from "../../form/form-field.tsx";
import { SuggestInput } from "../../form/suggest-input.tsx";
import { useToday } from "../../form/today.ts";
import { NO_LISTENERS, QUIET, type InvoiceEditorForm } from "./editor-form.ts";
import { useEditorStore } from "./ports.ts";
import { customerLabel, customerSuggestions, provinceSuggestions, TAXPAYER_FILLED_TEXT } from "./recipient-rules.ts";
import { countrySecondary, SwitchRow, TaxIdField } from "./recipient-widgets.tsx";
import { taxOfficeSuggestions } from "./tax-offices.ts";
import { useTaxpayerAutofill } from "./taxpayer-autofill.ts";

const styles = stylex.create({
  grid: { display: "grid", gridTemplateColumns: "repeat(auto-fit, minmax(12rem, 1fr))", gap: "1rem" },
  // The tax number's field, its "TCKN vermek istemiyor" link and its status are one cell of the row:
  // as separate grid items the status took the cell beside the field and pushed Vergi dairesi below.
  taxIdCell: { display: "flex", flexDirection: "column", gap: ".5rem", minWidth: 0 },
  status: { fontSize: ".8125rem", color: "var(--muted-foreground)", display: "flex", alignItems: "center", gap: ".25rem", flexWrap: "wrap" },
});

/** Writes a saved customer's recipient and invoice defaults into the form, as the program's own doing. */
export function applyCustomer(form: InvoiceEditorForm, customer: Customer, today: Date): void {
  const next = applyCustomerToForm(form.state.values, customer, today);
  form.setFieldValue("recipient", next.recipient, NO_LISTENERS);
  form.setFieldValue("invoiceSettings", next.invoiceSettings, NO_LISTENERS);
  form.setFieldValue("items", next.items, NO_LISTENERS);
  form.setFieldValue("advancedFields", next.advancedFields, NO_LISTENERS);
  if (next.note !== form.state.values.note) form.setFieldValue("note", next.note, NO_LISTENERS);
}

function SuggestRow({ label, suggestions }: { label: string; suggestions: (text: string) => ReturnType<typeof taxOfficeSuggestions> }) {
  const field = useFieldContext<string>();
  const error = useFieldError({ typed: true });
  return (
    <FormField id={field.name} label={label} error={error}>
      {(describedBy) => (
        <SuggestInput
          id={field.name}
          value={field.state.value}
          onValueChange={field.handleChange}
          onBlur={field.handleBlur}
          suggestions={suggestions(field.state.value)}
          describedBy={describedBy}
          invalid={error !== undefined}
        />
      )}
    </FormField>
  );
}

function TaxIdRow({ status }: { status: ReactNode }) {
  const field = useFieldContext<string>();
  const error = useFieldError({ typed: true });
  return (
    <div {...sx(styles.taxIdCell)}>
      <TaxIdField id={field.name} value={field.state.value} onValueChange={field.handleChange} onBlur={field.handleBlur} error={error}>
        {status}
      </TaxIdField>
    </div>
  );
}

export function RecipientSection({ form, recipient }: { form: InvoiceEditorForm; recipient: InvoiceRecipient }) {
  const store = useEditorStore();
  const today = useToday();
  const customers = store.savedRecipients;
  const taxId = recipient.taxIDOrTRID.trim();
  const foreign = taxId === FOREIGN_TAX_ID;
  const exact = findSavedCustomer(customers, taxId, customerDisplayName(recipient), recipient.country);
  const byTaxId = exact ? undefined : findCustomerByTaxId(customers, taxId);

  const filled = useTaxpayerAutofill(
    recipient,
    (patch) => form.setFieldValue("recipient", { ...form.getFieldValue("recipient"), ...patch }, NO_LISTENERS),
    exact !== undefined || byTaxId !== undefined,
  );

  const pick = (customer: Customer | undefined) => {
    if (customer) applyCustomer(form, customer, today);
  };

  const status = (
    <div role="status" aria-live="polite" {...sx(styles.status)}>
      {filled && <span>{TAXPAYER_FILLED_TEXT}</span>}
      {byTaxId && (
        <>
          <span>{`Kayıtlı müşteri: ${customerLabel(byTaxId)} · `}</span>
          <Button
            variant="link"
            onClick={() => {
              pick(byTaxId);
              document.getElementById("recipient.taxIDOrTRID")?.focus();
            }}
          >
            Bilgilerini doldur
          </Button>
        </>
      )}
    </div>
  );

  return (
    <FormSection title="Müşteri">
      <SwitchRow
        id="recipient-foreign"
        checked={foreign}
        onCheckedChange={(on) => {
          if (on) {
            form.setFieldValue("recipient.taxIDOrTRID", FOREIGN_TAX_ID);
            form.setFieldValue("recipient.taxOffice", "");
            if (form.getFieldValue("recipient.country") === "Türkiye") form.setFieldValue("recipient.country", "", QUIET);
          } else {
            form.setFieldValue("recipient.taxIDOrTRID", "");
          }
        }}
      />
      <form.AppField
        name="recipient.title"
        children={(field) => (
          <field.SuggestField
            label="Unvan"
            placeholder="Firma adı ya da kayıtlı müşteri ara"
            suggestions={customerSuggestions(customers)}
            onPick={(suggestion) => pick(customers.find((customer) => customer.id === suggestion.id))}
          />
        )}
      />
      <div {...sx(styles.grid)}>
        <form.AppField name="recipient.name" children={(field) => <field.TextField label="Ad" />} />
        <form.AppField name="recipient.surname" children={(field) => <field.TextField label="Soyad" />} />
      </div>
      <div {...sx(styles.grid)}>
        <form.AppField name="recipient.taxIDOrTRID" children={() => <TaxIdRow status={status} />} />
        {!foreign && (
          <form.AppField
            name="recipient.taxOffice"
            children={() => <SuggestRow label="Vergi dairesi" suggestions={(text) => taxOfficeSuggestions(text, recipient.city)} />}
          />
        )}
      </div>
      <form.AppField
        name="recipient.fullAddress"
        children={(field) => <field.TextareaField label="Adres" placeholder="Cadde, sokak, bina ve kapı numarası" rows={2} />}
      />
      <div {...sx(styles.grid)}>
        <form.AppField name="recipient.district" children={(field) => <field.TextField label="İlçe" />} />
        <form.AppField
          name="recipient.city"
          children={() => <SuggestRow label="Şehir" suggestions={(text) => provinceSuggestions(text, recipient)} />}
        />
        <form.AppField
          name="recipient.country"
          children={(field) => (
            <field.ComboboxField
              label="Ülke"
              clearable
              items={countryOptions}
              filter={countryMatches}
              placeholder="Ülke seç"
              emptyText="Ülke bulunamadı"
              secondary={countrySecondary}
            />
          )}
        />
      </div>
    </FormSection>
  );
}
