import { Button, FieldError, FieldWarning, Input, Label, Textarea, sx } from "@korvane/ui";
import * as stylex from "@stylexjs/stylex";
import { useNavigate } from "@tanstack/react-router";
import { useState, type ReactNode, type Ref } from "react";
import { foreignCountryProblem, recipientNameProblem } from "../../invoice/recipient-checks";
import { FOREIGN_TAX_ID, sameAsOwnTaxIdWarning, taxIdProblem } from "../../invoice/tax-ids";
import type { Customer } from "../../records";
import { useStore } from "../../store";
import { SuggestInput } from "../../form/suggest-input";
import { customerLabel, provinceSuggestions, TAXPAYER_FILLED_TEXT } from "../editor/recipient-rules";
import { CountryCombobox, SwitchRow, TaxIdField } from "../editor/recipient-widgets";
import { taxOfficeSuggestions } from "../editor/tax-offices";
import { useTaxpayerAutofill } from "../editor/taxpayer-autofill";
import { CustomerDefaults } from "./customer-defaults";
import { TEXT_LIMITS } from "../../records/text-limits";

const styles = stylex.create({
  root: { display: "flex", flexDirection: "column", gap: "1.25rem", padding: "1.5rem", maxWidth: "40rem" },
  header: { display: "flex", flexDirection: "column", gap: ".5rem" },
  heading: { margin: 0, fontSize: "1.25rem", fontWeight: 600 },
  text: { margin: 0, fontSize: ".8125rem", color: "var(--muted-foreground)" },
  actions: { display: "flex", flexWrap: "wrap", gap: ".5rem" },
  field: { display: "flex", flexDirection: "column", gap: ".375rem" },
  inline: { display: "flex", alignItems: "center", gap: ".5rem" },
});

function Field({ id, label, error, warning, children }: { id: string; label: string; error?: string; warning?: string; children: ReactNode }) {
  return (
    <div {...sx(styles.field)} {...(error ? { "data-invalid": "" } : {})}>
      <Label htmlFor={id}>{label}</Label>
      {children}
      {error ? <FieldError id={`${id}-error`}>{error}</FieldError> : warning ? <FieldWarning id={`${id}-warning`}>{warning}</FieldWarning> : null}
    </div>
  );
}

export interface CustomerDetailProps {
  autoFocusTitle?: boolean;
  customer: Customer;
  onChange: (patch: Partial<Customer>) => void;
  onDelete: () => void;
  onIssue: () => void;
  titleRef?: Ref<HTMLInputElement>;
}

export function CustomerDetail({ autoFocusTitle = false, customer, onChange, onDelete, onIssue, titleRef }: CustomerDetailProps) {
  const store = useStore();
  const hasName = [customer.title, customer.name, customer.surname].some((t) => t.trim() !== "");
  const [nameTouched, setNameTouched] = useState(hasName);
  const [taxTouched, setTaxTouched] = useState(customer.taxIDOrTRID.trim() !== "");
  const foreign = customer.taxIDOrTRID.trim() === FOREIGN_TAX_ID;
  const nameProblem = nameTouched ? recipientNameProblem(customer) : undefined;
  const taxProblem = taxTouched ? taxIdProblem(customer.taxIDOrTRID) : undefined;
  const taxWarning = sameAsOwnTaxIdWarning(customer.taxIDOrTRID, store.companyInfo.taxID);
  const countryProblem = foreignCountryProblem(customer);
  const text = (key: "title" | "name" | "surname" | "fullAddress" | "district") => ({
    id: `customer-${key}`,
    maxLength: TEXT_LIMITS.text,
    value: customer[key],
    onChange: (event: { currentTarget: { value: string } }) => onChange({ [key]: event.currentTarget.value }),
  });
  const touchName = () => setNameTouched(true);
  const filled = useTaxpayerAutofill(customer, onChange);

  return (
    <div {...sx(styles.root)}>
      <div {...sx(styles.header)}>
        <h2 {...sx(styles.heading)}>{customerLabel(customer)}</h2>
        <p {...sx(styles.text)}>Değişiklikler kendiliğinden kaydedilir. Fatura keserken bu müşteriyi seçince bilgileri gelir.</p>
        <div {...sx(styles.actions)}>
          <Button variant="outline" onClick={onIssue}>
            Bu müşteriye fatura kes
          </Button>
          <Button variant="destructive" onClick={onDelete}>
            Sil
          </Button>
        </div>
      </div>

      <SwitchRow
        id="customer-foreign"
        checked={foreign}
        onCheckedChange={(on) =>
          onChange(
            on
              ? { taxIDOrTRID: FOREIGN_TAX_ID, taxOffice: "", ...(customer.country.trim() === "Türkiye" ? { country: "" } : {}) }
              : { taxIDOrTRID: "" },
          )
        }
      />
      <Field id="customer-title" label="Unvan" {...(nameProblem ? { error: nameProblem } : {})}>
        <Input {...text("title")} data-first-field ref={titleRef} autoFocus={autoFocusTitle} placeholder="Örnek Teknoloji A.Ş." aria-invalid={nameProblem !== undefined} onBlur={touchName} />
      </Field>
      <Field id="customer-name" label="Ad">
        <Input {...text("name")} onBlur={touchName} />
      </Field>
      <Field id="customer-surname" label="Soyad">
        <Input {...text("surname")} onBlur={touchName} />
      </Field>
      <TaxIdField
        id="customer-taxIDOrTRID"
        value={customer.taxIDOrTRID}
        onValueChange={(taxIDOrTRID) => onChange({ taxIDOrTRID })}
        onBlur={() => setTaxTouched(true)}
        error={taxProblem}
        warning={taxWarning}
      >
        {filled && <p {...sx(styles.text)}>{TAXPAYER_FILLED_TEXT}</p>}
      </TaxIdField>
      {!foreign && (
        <Field id="customer-taxOffice" label="Vergi dairesi">
          <SuggestInput
            id="customer-taxOffice"
            value={customer.taxOffice}
            onValueChange={(taxOffice) => onChange({ taxOffice })}
            suggestions={taxOfficeSuggestions(customer.taxOffice, customer.city)}
          />
        </Field>
      )}
      <Field id="customer-fullAddress" label="Adres">
        <Textarea {...text("fullAddress")} rows={3} placeholder="Cadde, sokak, bina ve kapı numarası" />
      </Field>
      <Field id="customer-district" label="İlçe">
        <Input {...text("district")} />
      </Field>
      <Field id="customer-city" label="Şehir">
        <SuggestInput id="customer-city" value={customer.city} onValueChange={(city) => onChange({ city })} suggestions={provinceSuggestions(customer.city, customer)} />
      </Field>
      <Field id="customer-country" label="Ülke" {...(countryProblem ? { error: countryProblem } : {})}>
        <CountryCombobox
          id="customer-country"
          value={customer.country}
          onValueChange={(country) => onChange({ country })}
          invalid={countryProblem !== undefined}
          {...(countryProblem ? { describedBy: "customer-country-error" } : {})}
        />
      </Field>
      <CustomerDefaults customer={customer} onChange={onChange} />
    </div>
  );
}

export function useIssueInvoice() {
  const navigate = useNavigate();
  return (customer: Customer) => void navigate({ to: "/yeni", search: { musteri: customer.id } as never });
}
