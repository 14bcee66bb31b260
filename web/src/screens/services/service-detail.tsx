import { Button, ChoiceChips, Input, Label, sx } from "@korvane/ui";
import * as stylex from "@stylexjs/stylex";
import { useId, useState, type ReactNode, type Ref } from "react";
import { formatPlainNumber, formatUnitPrice } from "../../invoice/numbers";
import { VAT_RATES } from "../../invoice/reference";
import { QUICK_UNITS } from "../../invoice/units";
import type { Service } from "../../records";
import { currencySymbol } from "../editor/currency";
import { UNIT_OPTIONS, UnitCombobox, VAT_RATE_OPTIONS } from "../editor/line-widgets";
import { CurrencyChips } from "../customers/currency-chips";
import { CheckedNumberInput, otherVatRate } from "../customers/validated-input";
import { TEXT_LIMITS } from "../../records/text-limits";

export const SERVICE_TEXTS = {
  quantityNaN: "Miktarı rakamla yaz, örneğin 2 ya da 1,5",
  quantityLow: "Miktar sıfırdan büyük olmalı",
  priceNaN: "Birim fiyatı rakamla yaz, örneğin 1.250,50",
  priceLow: "Birim fiyat sıfırdan büyük olmalı",
  vat: "KDV oranı 0 ile 100 arasında tam sayı olmalı",
} as const;

const positive =
  (notNumber: string, notPositive: string) =>
  (value: number): string | undefined =>
    !Number.isFinite(value) ? notNumber : value > 0 ? undefined : notPositive;
const quantityProblem = positive(SERVICE_TEXTS.quantityNaN, SERVICE_TEXTS.quantityLow);
const priceProblem = positive(SERVICE_TEXTS.priceNaN, SERVICE_TEXTS.priceLow);

const styles = stylex.create({
  root: { display: "flex", flexDirection: "column", gap: "1.25rem", padding: "1.5rem", maxWidth: "40rem" },
  header: { display: "flex", flexDirection: "column", gap: ".5rem" },
  heading: { margin: 0, fontSize: "1.25rem", fontWeight: 600 },
  text: { margin: 0, fontSize: ".8125rem", color: "var(--muted-foreground)" },
  field: { display: "flex", flexDirection: "column", gap: ".375rem" },
});

export const serviceName = (service: Pick<Service, "name">) => service.name.trim() || "Adsız hizmet";

function Field({ id, label, description, children }: { id: string; label: string; description?: ReactNode; children: ReactNode }) {
  return (
    <div {...sx(styles.field)}>
      <Label id={`${id}-label`} htmlFor={id}>
        {label}
      </Label>
      {children}
      {description !== undefined && <p {...sx(styles.text)}>{description}</p>}
    </div>
  );
}

export interface ServiceDetailProps {
  autoFocusName?: boolean;
  item: Service;
  nameRef?: Ref<HTMLInputElement>;
  onChange: (patch: Partial<Service>) => void;
  onDelete: () => void;
}

export function ServiceDetail({ autoFocusName = false, item, nameRef, onChange, onDelete }: ServiceDetailProps) {
  const id = useId();
  const [vatKey, setVatKey] = useState(0);
  return (
    <div {...sx(styles.root)}>
      <div {...sx(styles.header)}>
        <h2 {...sx(styles.heading)}>{serviceName(item)}</h2>
        <p {...sx(styles.text)}>Değişiklikler kendiliğinden kaydedilir. Fatura keserken hizmetin adını seçince bu bilgiler gelir.</p>
        <div>
          <Button variant="destructive" onClick={onDelete}>
            Sil
          </Button>
        </div>
      </div>
      <Field id={`${id}-name`} label="Hizmet adı">
        <Input
          id={`${id}-name`}
          ref={nameRef}
          data-first-field
          autoFocus={autoFocusName}
          value={item.name}
          maxLength={TEXT_LIMITS.text}
          placeholder="Yazılım geliştirme hizmeti"
          onChange={(e) => onChange({ name: e.currentTarget.value })}
        />
      </Field>
      <Field id={`${id}-quantity`} label="Miktar">
        <CheckedNumberInput
          id={`${id}-quantity`}
          value={item.quantity}
          format={formatPlainNumber}
          min={0}
          steppers
          problem={quantityProblem}
          onValid={(quantity) => onChange({ quantity })}
        />
      </Field>
      <Field id={`${id}-price`} label="Birim fiyat">
        <CheckedNumberInput
          id={`${id}-price`}
          value={item.unitPrice}
          blankZero
          format={formatUnitPrice}
          min={0}
          placeholder="0,00"
          {...(item.currency ? { suffix: currencySymbol(item.currency) } : {})}
          problem={priceProblem}
          onValid={(unitPrice) => onChange({ unitPrice })}
        />
      </Field>
      <Field id={`${id}-vat`} label="KDV">
        <ChoiceChips<number>
          aria-labelledby={`${id}-vat-label`}
          options={VAT_RATE_OPTIONS}
          value={VAT_RATES.includes(item.VATRate) ? item.VATRate : null}
          onValueChange={(VATRate) => {
            setVatKey((k) => k + 1);
            if (VATRate !== null) onChange({ VATRate });
          }}
          other={otherVatRate({
            draftKey: vatKey,
            stored: item.VATRate,
            problem: SERVICE_TEXTS.vat,
            onValid: (VATRate) => onChange({ VATRate }),
          })}
        />
      </Field>
      <Field
        id={`${id}-currency`}
        label="Para birimi"
        {...(item.currency ? {} : { description: "Para birimi yok. Seçene kadar fiyat, kestiğin faturanın para biriminde sayılır." })}
      >
        <CurrencyChips labelledBy={`${id}-currency-label`} value={item.currency} onChange={(currency) => onChange({ currency })} />
      </Field>
      <Field id={`${id}-unit`} label="Birim">
        <ChoiceChips
          aria-labelledby={`${id}-unit-label`}
          options={UNIT_OPTIONS}
          value={QUICK_UNITS.includes(item.unitType) ? item.unitType : null}
          onValueChange={(unitType) => unitType && onChange({ unitType })}
          other={{
            label: "Diğer",
            render: ({ id: otherId, autoFocus }) => (
              <UnitCombobox id={otherId} autoFocus={autoFocus} aria-labelledby={`${id}-unit-label`} value={item.unitType} onValueChange={(unitType) => onChange({ unitType })} />
            ),
          }}
        />
      </Field>
    </div>
  );
}
