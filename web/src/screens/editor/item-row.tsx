// One invoice line: name with saved-service suggestions, quantity, price, amount, unit, VAT, the GTİP of an export
// line and a folded discount part. A saved service priced in another currency is converted here, at once or when
// the rates arrive.
import * as stylex from "@stylexjs/stylex";
import { Button, ChoiceChips, formatMoney, formatNumber, sx } from "@korvane/ui";
import { Trash2 } from "lucide-react";
import { useStore } from "@tanstack/react-form";
import { useEffect, useRef, useState } from "react";
import { conversionFor, conversionNote, formatPriceWithCurrency, type ConversionContext } from "../../invoice/price-conversion.ts";
import { isExportIstisna } from "../../invoice/istisna.ts";
import { GTIP_MASK } from "../../invoice/masks.ts";
import { discountFromRate, lineTotals } from "../../invoice/money.ts";
import { formatUnitPrice } from "../../invoice/numbers.ts";
import { legalRef, legalText } from "../../invoice/reference.ts";
import { unitLabel } from "../../invoice/units.ts";
import type { InvoiceItem } from "../../records/index.ts";
import { FieldErrorBelow, LegalMessage, formFieldIds } from "../../form/form-field.tsx";
import { visibleFieldError } from "../../form/field-error.ts";
import { useToday } from "../../form/today.ts";
import { currencySymbol } from "./currency.tsx";
import { NO_LISTENERS, type InvoiceEditorForm } from "./editor-form.ts";
import {
  discountAfterPriceChange,
  discountDescription,
  discountKindOf,
  noteApplies,
  pickService,
  reconvertLine,
  settled,
  switchDiscountKind,
  type DiscountKind,
  type PendingConversion,
} from "./line-rules.ts";
import { UnitCombobox, UNIT_OPTIONS, VATRateInput, VAT_RATE_OPTIONS } from "./line-widgets.tsx";
import { useEditorStore } from "./ports.ts";

// A line lays its first fields out in one row where they fit; in a narrow form the name takes a row of its own
// and quantity, price and amount share the next.
const ONE_ROW = "@container (min-width: 40rem)";

const styles = stylex.create({
  row: {
    display: "grid",
    gridTemplateColumns: {
      default: "2rem repeat(3, minmax(0, 1fr))",
      [ONE_ROW]: "2rem minmax(12rem, 3fr) minmax(7rem, 1fr) minmax(8rem, 1.3fr) minmax(7rem, 1fr)",
    },
    gap: ".75rem",
    alignItems: "start",
    paddingBlock: ".75rem",
    borderBottom: "1px solid var(--border)",
  },
  number: { color: "var(--muted-foreground)", fontVariantNumeric: "tabular-nums", paddingTop: "2rem" },
  name: { gridColumn: { default: "2 / -1", [ONE_ROW]: "2" }, minWidth: 0 },
  quantity: { gridColumn: { default: "2", [ONE_ROW]: "3" }, minWidth: 0 },
  price: { gridColumn: { default: "3", [ONE_ROW]: "4" }, minWidth: 0 },
  amountCell: { gridColumn: { default: "4", [ONE_ROW]: "5" }, minWidth: 0 },
  // Under quantity, price and amount together: a cell of its own is too narrow for "Birim fiyat sıfırdan büyük olmalı".
  errors: { gridColumn: { default: "2 / -1", [ONE_ROW]: "3 / -1" }, display: "flex", flexDirection: "column", gap: ".25rem", marginTop: "-.5rem" },
  wide: { gridColumn: "2 / -1" },
  split: { gridColumn: "2 / -1", display: "flex", gap: "1rem", flexWrap: "wrap", alignItems: "start" },
  amount: { display: "flex", flexDirection: "column", gap: ".25rem", fontVariantNumeric: "tabular-nums" },
  amountLabel: { fontSize: ".75rem", color: "var(--muted-foreground)" },
  vat: { fontSize: ".75rem", color: "var(--muted-foreground)" },
  discount: { gridColumn: "2 / -1" },
  discountBody: { display: "flex", gap: ".75rem", flexWrap: "wrap", alignItems: "end", paddingTop: ".5rem" },
  remove: { gridColumn: "-2 / -1", justifySelf: "end" },
});

// What a number field of the line shows as its error, read from the form as the field itself reads it.
function shownError(state: { fieldMeta: object; submissionAttempts: number }, name: string): string | undefined {
  const meta = (state.fieldMeta as Record<string, Parameters<typeof visibleFieldError>[0] | undefined>)[name];
  return meta ? visibleFieldError(meta, state.submissionAttempts, true) : undefined;
}

export const EXPORT_VAT_NOTE = legalText("İstisna faturada KDV %0 (", legalRef("exportExemption", "KDV Kanunu 11/1-a"), ")");

export interface ItemRowProps {
  canRemove: boolean;
  currency: string;
  form: InvoiceEditorForm;
  index: number;
  item: InvoiceItem;
  onRemove: () => void;
  rates: ConversionContext;
  warnings?: Readonly<Record<string, string>>;
}

export function ItemRow({ canRemove, currency, form, index, item, onRemove, rates, warnings = {} }: ItemRowProps) {
  const store = useEditorStore();
  const now = useToday();
  const path = `items[${index}]` as const;
  const invoiceType = useStore(form.store, (state) => state.values.invoiceSettings.invoiceType);
  const istisnaCode = useStore(form.store, (state) => state.values.invoiceSettings.istisnaCode);
  const istisna = invoiceType === "ISTISNA";
  const symbol = currencySymbol(currency);
  const quantityError = useStore(form.store, (state) => shownError(state, `${path}.quantity`));
  const priceError = useStore(form.store, (state) => shownError(state, `${path}.unitPrice`));

  const [pending, setPending] = useState<PendingConversion | undefined>(undefined);
  // Waiting for rates, and the converted price last written: while the line holds it, it follows the rate.
  const conversionState = useRef<{ waiting: boolean; written: number | undefined }>({ waiting: false, written: undefined });
  const [kind, setKind] = useState<DiscountKind>(() => discountKindOf(item) ?? "percent");
  const [discountOpen, setDiscountOpen] = useState(() => item.discountRate !== 0 || item.discountAmount !== 0 || item.discountReason.trim() !== "");

  const ownKind = discountKindOf(item);
  useEffect(() => {
    if (ownKind !== undefined && ownKind !== kind) setKind(ownKind);
  }, [ownKind, kind]);

  const conversion = pending ? conversionFor(pending.from, rates) : undefined;
  const conversionKey = conversion ? JSON.stringify(conversion) : "";
  useEffect(() => {
    if (!pending || !conversion) return;
    const state = conversionState.current;
    const next = reconvertLine(form.getFieldValue(path), pending, conversion, state);
    if (settled(conversion)) state.waiting = false;
    if (next) {
      state.written = next.unitPrice;
      form.setFieldValue(path, next, NO_LISTENERS);
    }
    // The conversion is a new object on every render; its content is what counts.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [pending, conversionKey, form, path]);

  const writeLine = (patch: Partial<InvoiceItem>) => {
    form.setFieldValue(path, { ...form.getFieldValue(path), ...patch }, NO_LISTENERS);
  };

  const keepDiscount = () => {
    const patch = discountAfterPriceChange(form.getFieldValue(path));
    if (patch) writeLine(patch);
  };

  const services = store.savedItems.filter((service) => service.name.trim() !== "");
  const suggestions = services.map((service) => ({
    id: service.id,
    label: service.name,
    hint: `${formatPriceWithCurrency(service.unitPrice, service.currency)} · ${unitLabel(service.unitType) ?? service.unitType} · %${formatNumber(service.VATRate)}`,
  }));

  const note =
    pending && conversion && noteApplies(item, pending, conversion)
      ? conversionNote(pending.amount, pending.from, currency, conversion, now)
      : undefined;

  const vatDescription = istisna ? (
    isExportIstisna(istisnaCode) || istisnaCode === undefined ? <LegalMessage message={EXPORT_VAT_NOTE} /> : "İstisna faturada KDV %0"
  ) : undefined;

  const money = (amount: number) => formatMoney(amount, currency);
  const totals = lineTotals(item);

  return (
    <div {...sx(styles.row)}>
      <span {...sx(styles.number)} aria-hidden="true">
        {index + 1}
      </span>
      <div {...sx(styles.name)}>
        <form.AppField
          name={`${path}.name`}
          children={(field) => (
            <field.SuggestField
              compact
              label="Hizmet adı"
              placeholder="Yazılım geliştirme hizmeti"
              suggestions={suggestions}
              onPick={(suggestion) => {
                const service = services.find((entry) => entry.id === suggestion.id);
                if (!service) return;
                const picked = pickService(service, form.getFieldValue(path).id, rates);
                form.setFieldValue(path, picked.line, NO_LISTENERS);
                conversionState.current = { waiting: picked.waiting, written: picked.waiting ? undefined : picked.line.unitPrice };
                setPending(picked.pending);
                setKind(discountKindOf(picked.line) ?? "percent");
              }}
            />
          )}
        />
      </div>
      <div {...sx(styles.quantity)}>
        <form.AppField
          name={`${path}.quantity`}
          listeners={{ onChange: keepDiscount }}
          children={(field) => <field.NumberField compact errorOutside label="Miktar" format={formatNumber} min={0} step={1} steppers />}
        />
      </div>
      <div {...sx(styles.price)}>
        <form.AppField
          name={`${path}.unitPrice`}
          listeners={{ onChange: keepDiscount }}
          children={(field) => (
            <field.NumberField
              compact
              errorOutside
              label="Birim fiyat"
              blankZero
              format={formatUnitPrice}
              min={0}
              placeholder="0,00"
              suffix={symbol}
              description={note}
            />
          )}
        />
      </div>
      <div {...sx(styles.amount, styles.amountCell)}>
        <span {...sx(styles.amountLabel)}>Tutar</span>
        <span>{money(totals.net)}</span>
        <span {...sx(styles.vat)}>{`+ ${money(totals.vat)} KDV`}</span>
      </div>
      <FieldErrorBelow
        style={styles.errors}
        errors={[
          { id: `${path}.quantity`, error: quantityError },
          { id: `${path}.unitPrice`, error: priceError },
        ]}
      />
      <div {...sx(styles.split)}>
        <form.AppField
          name={`${path}.unitType`}
          children={(field) => (
            <field.ChoiceField<string>
              compact
              size="sm"
              label="Birim"
              options={UNIT_OPTIONS}
              other={{
                label: "Diğer",
                render: ({ autoFocus, id }) => (
                  <UnitCombobox
                    id={id}
                    autoFocus={autoFocus}
                    value={field.state.value}
                    onValueChange={field.handleChange}
                    aria-labelledby={formFieldIds(field.name).label}
                  />
                ),
              }}
            />
          )}
        />
        <form.AppField
          name={`${path}.VATRate`}
          children={(field) => (
            <field.ChoiceField<number>
              compact
              size="sm"
              label="KDV"
              options={VAT_RATE_OPTIONS}
              disabled={istisna}
              description={vatDescription}
              warning={warnings[`${path}.VATRate`]}
              other={{
                label: "Diğer",
                render: ({ autoFocus, id }) => (
                  <VATRateInput
                    id={id}
                    autoFocus={autoFocus}
                    value={field.state.value}
                    onValueChange={field.handleChange}
                    onBlur={field.handleBlur}
                    disabled={istisna}
                    aria-labelledby={formFieldIds(field.name).label}
                  />
                ),
              }}
            />
          )}
        />
      </div>
      {(istisna || item.gtip.trim() !== "") && (
        <div {...sx(styles.wide)}>
          <form.AppField
            name={`${path}.gtip`}
            children={(field) => (
              <field.MaskedField
                compact
                label="GTİP"
                mask={GTIP_MASK}
                placeholder="0000.00.00.00.00"
                inputMode="numeric"
                description="Mal ihracatında gerekir"
                isValid={(text) => text.replace(/\D/gu, "").length === 12}
              />
            )}
          />
        </div>
      )}
      <details open={discountOpen} onToggle={(event) => setDiscountOpen(event.currentTarget.open)} {...sx(styles.discount)}>
        <summary>İskonto</summary>
        <div {...sx(styles.discountBody)}>
          {kind === "percent" ? (
            <form.AppField
              name={`${path}.discountRate`}
              children={(field) => (
                <field.NumberField
                  compact
                  label="İskonto oranı"
                  blankZero
                  format={formatNumber}
                  min={0}
                  max={100}
                  placeholder="0"
                  suffix="%"
                  description={discountDescription(item, "percent", money)}
                  onValueChange={(rate) => {
                    if (Number.isFinite(rate)) writeLine({ discountAmount: discountFromRate(form.getFieldValue(path), rate) });
                  }}
                />
              )}
            />
          ) : (
            <form.AppField
              name={`${path}.discountAmount`}
              children={(field) => (
                <field.NumberField
                  compact
                  label="İskonto tutarı"
                  blankZero
                  format={formatUnitPrice}
                  min={0}
                  placeholder="0,00"
                  suffix={symbol}
                  description={discountDescription(item, "amount", money)}
                  onValueChange={() => writeLine({ discountRate: 0 })}
                />
              )}
            />
          )}
          <ChoiceChips<DiscountKind>
            aria-label="İskonto türü"
            size="sm"
            options={[
              { value: "percent", label: "%", description: "Oran" },
              { value: "amount", label: symbol, description: "Tutar" },
            ]}
            value={kind}
            onValueChange={(next) => {
              setKind(next);
              writeLine(switchDiscountKind(form.getFieldValue(path), next));
            }}
          />
          <form.AppField name={`${path}.discountReason`} children={(field) => <field.TextField compact label="İskonto nedeni" />} />
        </div>
      </details>
      <div {...sx(styles.remove)}>
        <Button variant="ghost" size="icon" aria-label={`${index + 1}. hizmeti sil`} disabled={!canRemove} onClick={onRemove}>
          <Trash2 size={16} aria-hidden="true" />
        </Button>
      </div>
    </div>
  );
}
