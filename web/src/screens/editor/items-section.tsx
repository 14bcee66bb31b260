// The list of invoice lines, driven by the keyboard: Enter adds a line, the modifier with D copies one, with
// Shift and Backspace removes one. It also keeps the lines' VAT at 0 for an export exemption and gives the
// earlier rates back afterwards.
import * as stylex from "@stylexjs/stylex";
import { Button, Kbd, sx } from "@korvane/ui";
import { useQuery } from "@tanstack/react-query";
import { useStore } from "@tanstack/react-form";
import { Plus } from "lucide-react";
import { useEffect, useLayoutEffect, useRef, type KeyboardEvent } from "react";
import type { ConversionContext } from "../../invoice/price-conversion.ts";
import { parseRateNumber } from "../../invoice/numbers.ts";
import type { FieldMessages } from "../../invoice/validation.ts";
import { useToday } from "../../form/today.ts";
import { NO_LISTENERS, type InvoiceEditorForm } from "./editor-form.ts";
import { ItemRow } from "./item-row.tsx";
import { shortcutHint } from "../../native/platform.ts";
import { isMacPlatform } from "./keys.ts";
import { copyOfLine, exemptionVatStep, lineKeyAction, newLineAfter } from "./line-rules.ts";
import { useEditorStore } from "./ports.ts";
import { rateDate, tcmbRatesQuery } from "./rate.tsx";

const styles = stylex.create({
  list: { listStyle: "none", margin: 0, padding: 0 },
  footer: { display: "flex", alignItems: "center", gap: "1rem", flexWrap: "wrap", paddingTop: ".75rem" },
  hints: { display: "flex", alignItems: "center", gap: ".75rem", fontSize: ".75rem", color: "var(--muted-foreground)" },
  hint: { display: "inline-flex", alignItems: "center", gap: ".25rem" },
});

/** The field of line `to` that corresponds to a field id of line `from`. */
export function sameFieldOf(id: string, from: number, to: number): string | undefined {
  const prefix = `items[${from}].`;
  return id.startsWith(prefix) ? `items[${to}].${id.slice(prefix.length)}` : undefined;
}

function isInputOrRadio(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.getAttribute("role") === "radio") return true;
  return target instanceof HTMLInputElement;
}

export function ItemsSection({ form, warnings = {} }: { form: InvoiceEditorForm; warnings?: FieldMessages }) {
  const store = useEditorStore();
  const today = useToday();
  const items = useStore(form.store, (state) => state.values.items);
  const settings = useStore(form.store, (state) => state.values.invoiceSettings);
  const manualDate = useStore(form.store, (state) => state.values.advancedFields.manualDate);
  const rateManual = useStore(form.store, (state) => state.values.advancedFields.currencyRateManual === true);
  const currency = settings.currency;

  const needsRates = store.savedItems.some((service) => service.currency && service.currency !== "TRY" && service.currency !== currency);
  const tcmb = useQuery({ ...tcmbRatesQuery(rateDate(manualDate, today)), enabled: needsRates });
  const rate = currency !== "TRY" ? parseRateNumber(settings.currencyRate) : undefined;
  const rates: ConversionContext = {
    currency,
    rate: rate ?? null,
    rateManual,
    tcmb: tcmb.data ?? null,
    tcmbFailed: tcmb.isError,
  };

  const remembered = useRef(new Map<string, number>());
  useEffect(() => {
    const next = exemptionVatStep(settings.invoiceType, form.getFieldValue("items"), remembered.current);
    if (next) form.setFieldValue("items", next, NO_LISTENERS);
  }, [settings.invoiceType, items, form]);

  const wantedFocus = useRef<string[] | undefined>(undefined);
  useLayoutEffect(() => {
    const wanted = wantedFocus.current;
    if (!wanted) return;
    wantedFocus.current = undefined;
    for (const id of wanted) {
      const element = document.getElementById(id);
      if (element) {
        element.focus();
        return;
      }
    }
  }, [items.length]);

  const addAfter = (index: number) => {
    const current = form.getFieldValue("items");
    form.insertFieldValue("items", index + 1, newLineAfter(current[index], store.newId()));
    wantedFocus.current = [`items[${index + 1}].name`];
  };

  const duplicate = (index: number) => {
    const current = form.getFieldValue("items");
    const line = current[index];
    if (!line) return;
    const focused = document.activeElement instanceof HTMLElement ? document.activeElement.id : "";
    const same = sameFieldOf(focused, index, index + 1);
    form.insertFieldValue("items", index + 1, copyOfLine(line, store.newId()));
    wantedFocus.current = [...(same ? [same] : []), `items[${index + 1}].name`];
  };

  const remove = (index: number) => {
    if (form.getFieldValue("items").length <= 1) return;
    form.removeFieldValue("items", index);
    wantedFocus.current = [`items[${Math.max(0, index - 1)}].name`];
  };

  const onKeyDown = (index: number) => (event: KeyboardEvent<HTMLLIElement>) => {
    const action = lineKeyAction(
      {
        key: event.key,
        metaKey: event.metaKey,
        ctrlKey: event.ctrlKey,
        altKey: event.altKey,
        shiftKey: event.shiftKey,
        defaultPrevented: event.defaultPrevented,
        isComposing: event.nativeEvent.isComposing,
        onInputOrRadio: isInputOrRadio(event.target),
      },
      isMacPlatform(),
    );
    if (!action) return;
    event.preventDefault();
    if (action === "remove") remove(index);
    else if (action === "duplicate") duplicate(index);
    else addAfter(index);
  };

  return (
    <div>
      <ol aria-label="Hizmetler" {...sx(styles.list)}>
        {items.map((item, index) => (
          <li key={item.id} onKeyDown={onKeyDown(index)}>
            <ItemRow
              canRemove={items.length > 1}
              currency={currency}
              form={form}
              index={index}
              item={item}
              onRemove={() => remove(index)}
              rates={rates}
              warnings={warnings}
            />
          </li>
        ))}
      </ol>
      <div {...sx(styles.footer)}>
        <Button variant="outline" onClick={() => addAfter(items.length - 1)}>
          <Plus size={16} aria-hidden="true" />
          Hizmet ekle
        </Button>
        <div {...sx(styles.hints)} aria-hidden="true">
          <span {...sx(styles.hint)}>
            <Kbd>↵</Kbd> yeni hizmet
          </span>
          <span {...sx(styles.hint)}>
            <Kbd>{shortcutHint("D")}</Kbd> çoğalt
          </span>
          <span {...sx(styles.hint)}>
            <Kbd>{shortcutHint(["⇧", "⌫"])}</Kbd> sil
          </span>
        </div>
      </div>
    </div>
  );
}
