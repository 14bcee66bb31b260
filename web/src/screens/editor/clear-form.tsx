// Clearing the form with a way back, and the toolbar chip that names the invoice the form was loaded from.
import * as stylex from "@stylexjs/stylex";
import { Button, sx, toast } from "@korvane/ui";
import { X } from "lucide-react";
import { deepEqualIgnoringIds } from "../../invoice/invoice-shapes.ts";
import type { InvoiceForm, InvoiceSource } from "../../records/index.ts";
import { useEditorStore, type EditorStore } from "./ports.ts";

const styles = stylex.create({
  chip: { display: "inline-flex", alignItems: "center", gap: ".375rem", fontSize: ".8125rem", color: "var(--muted-foreground)" },
  label: { color: "var(--foreground)" },
});

export function storeForm(store: Pick<EditorStore, "recipient" | "invoiceSettings" | "items" | "note" | "advancedFields">): InvoiceForm {
  return {
    recipient: store.recipient,
    invoiceSettings: store.invoiceSettings,
    items: store.items,
    note: store.note,
    advancedFields: store.advancedFields,
  };
}

export interface ReplaceOptions {
  /** The toast's text; "Form temizlendi" when absent. */
  message?: string;
  /** Whether the replaced form held nothing worth an undo. */
  isBlank: (previous: InvoiceForm, next: InvoiceForm | void) => boolean;
  /** Show the message even when nothing was lost (without "Geri al"). */
  announceBlank?: boolean;
}

/** Replaces the store's form and, when something was lost, offers "Geri al" with the form and source before. */
export function replaceWithUndo(store: EditorStore, replace: () => InvoiceForm | void, options: ReplaceOptions): void {
  const previous = storeForm(store);
  const source: InvoiceSource | null = store.invoiceSource;
  const next = replace();
  const show = options.message === undefined ? toast : toast.success;
  const message = options.message ?? "Form temizlendi";
  if (options.isBlank(previous, next)) {
    if (options.announceBlank) show(message);
    return;
  }
  show(message, { action: { label: "Geri al", onClick: () => store.restoreInvoiceDraft(previous, source) } });
}

export function useClearInvoiceForm(): () => void {
  const store = useEditorStore();
  return () =>
    replaceWithUndo(store, () => store.resetInvoiceForm(), {
      isBlank: (previous, blank) => blank !== undefined && deepEqualIgnoringIds(previous, blank),
    });
}

export function SourceChip() {
  const store = useEditorStore();
  const clear = useClearInvoiceForm();
  const source = store.invoiceSource;
  if (!source) return null;
  return (
    <span {...sx(styles.chip)}>
      Faturadan: <span {...sx(styles.label)}>{source.label}</span>
      <Button variant="ghost" size="icon" aria-label="Formu temizle" onClick={clear}>
        <X size={14} aria-hidden="true" />
      </Button>
    </span>
  );
}
