import { Button, ChoiceChips, Input, MaskedInput, SettingsField, SettingsRow, SettingsSection, Textarea, toast } from "@korvane/ui";
import { useRef, useState } from "react";
import {
  companyAccounts,
  duplicateTaxIdText,
  duplicateTaxIdWarning,
  fillFromGibIdentity,
  findDuplicateTaxId,
  identityMismatchWarning,
} from "../../accounts/accounts";
import {
  BANK_DETAIL_FIELDS,
  COMPANY_DETAIL_FIELDS,
  bankNameFromIban,
  companyFieldChange,
  companyFieldLeave,
  prepareLogo,
  validateCompanyField,
  type CompanyFieldSpec,
} from "../../company-fields";
import { IBAN_MASK, PHONE_MASK, PHONE_PREFIX, PDF_STYLES, pickPdfStyle } from "../../invoice";
import type { PdfStyle } from "../../invoice/reference";
import { LOGO_NO_ROOM_TEXT, isQuotaError, notStoredText, useStore } from "../../store";
import type { MaskitoOptions } from "@maskito/core";
import { companyFieldLimit, TEXT_LIMITS } from "../../records/text-limits";

const SWIFT_MASK: MaskitoOptions = { mask: /^[0-9A-Z]{0,11}$/u };
const PDF_STYLE_LABELS: Record<PdfStyle, string> = { classic: "Klasik", minimal: "Sade" };

function CompanyFieldRow({ spec }: { spec: CompanyFieldSpec }) {
  const store = useStore();
  const company = store.activeEntity;
  const info = store.companyInfo;
  const stored = info[spec.key];
  const [shown, setShown] = useState<string | null>(null);
  const [visited, setVisited] = useState(false);
  const atFocus = useRef(stored);
  const id = `company-${spec.key}`;
  const accounts = companyAccounts(store.entities);
  const value = shown ?? stored;

  const change = (typed: string) => {
    setShown(typed);
    const edit = companyFieldChange(spec, typed, atFocus.current, accounts, company.id);
    store.setCompanyInfo((previous) => ({ ...previous, [spec.key]: edit.stored }));
    return edit;
  };

  let error: string | undefined;
  let other = spec.kind === "taxID" ? findDuplicateTaxId(accounts, company.id, value) : undefined;
  if (other) error = shown !== null && shown !== stored ? duplicateTaxIdText(value, other) : duplicateTaxIdWarning(value);
  else if (visited) error = validateCompanyField(spec.kind, value);
  if (!other && spec.kind === "taxID") other = findDuplicateTaxId(accounts, company.id, stored);

  let note: React.ReactNode;
  const identity = company.gibIdentity;
  if (spec.kind === "taxID" && identity) {
    const offered = !findDuplicateTaxId(accounts, company.id, identity.taxID);
    const fill = () => {
      store.setCompanyInfo((previous) => fillFromGibIdentity(previous, identity));
      // The button goes with the note it sits in; the focus stays with the field it filled.
      document.getElementById(id)?.focus();
    };
    const mismatch = identityMismatchWarning(info, identity);
    if (mismatch)
      note = (
        <>
          <span style={{ color: "var(--destructive)" }}>{mismatch}</span>
          {offered && (
            <Button variant="link" onClick={fill}>
              GİB’dekini yaz
            </Button>
          )}
        </>
      );
    else if (value.trim() === "")
      note = (
        <>
          {`GİB hesabı: ${identity.name}, ${identity.taxID}`}
          {offered && (
            <Button variant="link" onClick={fill}>
              GİB’deki bilgilerle doldur
            </Button>
          )}
        </>
      );
  } else if (spec.kind === "phone") {
    note = "Başka bir ülkenin numarasını ülke koduyla yaz, örneğin +49";
  } else if (spec.kind === "iban") {
    const bank = bankNameFromIban(value);
    if (bank)
      note = (
        <>
          <span>{bank}</span>
          {/* Offered only for a number that holds: the message of a bad one replaces this note when the
              field is left, and would take the button, and the focus that Tab gave it, along. */}
          {info.bankName.trim() === "" && validateCompanyField("iban", value) === undefined && (
            <Button variant="link" onClick={() => store.setCompanyInfo((previous) => ({ ...previous, bankName: bank }))}>
              Banka adını doldur
            </Button>
          )}
        </>
      );
  }

  const common = {
    id,
    maxLength: companyFieldLimit(spec.kind),
    value,
    placeholder: spec.placeholder,
    "aria-invalid": error !== undefined,
    onFocus: () => {
      atFocus.current = stored;
      if (spec.kind === "phone" && value.trim() === "") setShown(PHONE_PREFIX);
    },
    onBlur: () => {
      setVisited(true);
      const normalized = companyFieldLeave(spec, value);
      const edit = normalized !== value ? change(normalized) : companyFieldChange(spec, value, atFocus.current, accounts, company.id);
      // A tax number another company has stays in view with its message; the store kept the old one.
      setShown(edit.duplicate ? normalized : null);
    },
  };

  return (
    <SettingsRow label={spec.label} htmlFor={id} fill align={spec.kind === "textarea" ? "top" : "center"}>
      <SettingsField
        id={id}
        error={error}
        errorAction={
          other && error ? (
            <Button variant="link" onClick={() => store.setActiveEntityId(other.id)}>
              {`Şirkete geç: ${other.name}`}
            </Button>
          ) : undefined
        }
        note={note}
      >
        {(describedBy) =>
          spec.kind === "textarea" ? (
            <Textarea {...common} rows={2} aria-describedby={describedBy} onChange={(e) => change(e.currentTarget.value)} />
          ) : spec.kind === "iban" || spec.kind === "phone" || spec.kind === "swift" ? (
            <MaskedInput
              {...common}
              mask={spec.kind === "iban" ? IBAN_MASK : spec.kind === "phone" ? PHONE_MASK : SWIFT_MASK}
              keepSpaces={spec.kind === "phone"}
              {...(spec.kind === "phone" ? { inputMode: "tel" as const, autoComplete: "tel" } : { autoComplete: "off" })}
              aria-describedby={describedBy}
              onChange={(e) => change(e.currentTarget.value)}
            />
          ) : (
            <Input
              {...common}
              {...(spec.kind === "email"
                ? { type: "email", autoComplete: "email", spellCheck: false }
                : spec.kind === "taxID"
                  ? { inputMode: "numeric" as const, spellCheck: false }
                  : {})}
              aria-describedby={describedBy}
              onChange={(e) => change(e.currentTarget.value)}
            />
          )
        }
      </SettingsField>
    </SettingsRow>
  );
}

function LogoRow() {
  const store = useStore();
  const logo = store.companyInfo.logo;
  const input = useRef<HTMLInputElement>(null);
  const [busy, setBusy] = useState(false);
  const choose = async (file: File) => {
    setBusy(true);
    try {
      const data = await prepareLogo(file);
      // A logo that does not fit beside what is stored is refused here, while the user can pick another.
      const failure = store.saveEntity(store.activeEntityId, (entity) => ({
        ...entity,
        companyInfo: { ...entity.companyInfo, logo: data },
      }));
      if (failure)
        toast.error(isQuotaError(failure.error) ? LOGO_NO_ROOM_TEXT : notStoredText(failure.error, failure.entities));
    } catch (error) {
      toast.error(error instanceof Error ? error.message : "Logo işlenemedi. Tekrar dene.");
    } finally {
      setBusy(false);
    }
  };
  return (
    <SettingsRow label="Logo" hint="PNG, JPG ya da SVG, en fazla 10 megabayt. Logo yoksa PDF’te firma adı yazılır">
      {logo && <img src={logo} alt="Firma logosu" style={{ maxHeight: "2.5rem", maxWidth: "8rem" }} />}
      <input
        ref={input}
        type="file"
        hidden
        accept="image/png,image/jpeg,image/svg+xml"
        onChange={(e) => {
          const file = e.currentTarget.files?.[0];
          e.currentTarget.value = "";
          if (file) void choose(file);
        }}
      />
      <Button variant="outline" disabled={busy} onClick={() => input.current?.click()}>
        {logo ? "Değiştir" : "Logo seç"}
      </Button>
      {logo && (
        <Button
          variant="ghost"
          aria-label="Logoyu kaldır"
          onClick={() =>
            store.setCompanyInfo((previous) => {
              const next = { ...previous };
              delete next.logo;
              return next;
            })
          }
        >
          ✕
        </Button>
      )}
    </SettingsRow>
  );
}

function PdfStyleRow() {
  const store = useStore();
  return (
    <SettingsRow label="PDF tasarımı" hint="Sade ince çizgilerle, Klasik çerçeveli tablolarla basılır">
      <ChoiceChips
        aria-label="PDF tasarımı"
        options={PDF_STYLES.map((style) => ({ value: style, label: PDF_STYLE_LABELS[style] }))}
        value={pickPdfStyle(store.companyInfo.pdfStyle)}
        onValueChange={(pdfStyle) => pdfStyle && store.setCompanyInfo((previous) => ({ ...previous, pdfStyle }))}
      />
    </SettingsRow>
  );
}

export function CompanyDetailsSections() {
  return (
    <>
      <SettingsSection title="Firma bilgileri" description="PDF faturalarda satıcı bilgisi olarak görünür.">
        <LogoRow />
        {COMPANY_DETAIL_FIELDS.map((spec) => (
          <CompanyFieldRow key={spec.key} spec={spec} />
        ))}
        <PdfStyleRow />
      </SettingsSection>
      <SettingsSection title="Banka bilgileri" description="PDF faturalarda ödeme bilgisi olarak görünür.">
        {BANK_DETAIL_FIELDS.map((spec) => (
          <CompanyFieldRow key={spec.key} spec={spec} />
        ))}
      </SettingsSection>
    </>
  );
}
