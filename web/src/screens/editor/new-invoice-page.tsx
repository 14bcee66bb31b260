// The page of "/yeni": a loading view while a portal invoice is read into the form, the start view of recent
// invoices, or the editor, rebuilt whenever the store replaces the whole form.
import * as stylex from "@stylexjs/stylex";
import { Screen, sx, toast } from "@korvane/ui";
import { useQuery } from "@tanstack/react-query";
import { useNavigate, useSearch } from "@tanstack/react-router";
import { Loader2 } from "lucide-react";
import { useEffect, useRef } from "react";
import { deepEqualIgnoringIds, isInvoiceFormEmpty } from "../../invoice/invoice-shapes.ts";
import { invoiceDetailQuery, useGibAccount } from "../../portal/runner.ts";
import { createBlankInvoiceForm, type InvoiceForm } from "../../records/index.ts";
import { replaceWithUndo, SourceChip, storeForm } from "./clear-form.tsx";
import { InvoiceEditor } from "./invoice-editor.tsx";
import { editorServices, useEditorStore } from "./ports.ts";
import { RecentInvoices } from "./recent-invoices.tsx";
import { searchText } from "./search.ts";

const styles = stylex.create({
  loading: { display: "flex", alignItems: "center", justifyContent: "center", gap: ".5rem", padding: "3rem", color: "var(--muted-foreground)" },
});

export const LOADED_FROM_INVOICE_TEXT = "Fatura bilgileri forma yüklendi";
export const LOADED_FOR_CUSTOMER_TEXT = "Müşteri bilgileri forma yüklendi";
export const CUSTOMER_NOT_FOUND_TEXT = "Müşteri bulunamadı. Silinmiş olabilir.";

const isBlankForm = (previous: InvoiceForm) => deepEqualIgnoringIds(previous, createBlankInvoiceForm(() => ""));

export function NewInvoicePage() {
  const store = useEditorStore();
  const requireCredentials = editorServices().useRequireCredentials();
  const account = useGibAccount(store);
  const navigate = useNavigate();
  const search = useSearch({ strict: false }) as Record<string, unknown>;
  const kaynak = searchText(search.kaynak);
  const musteri = searchText(search.musteri);

  const detail = useQuery({
    ...invoiceDetailQuery(account, kaynak ?? ""),
    enabled: kaynak !== undefined && store.hasCredentials,
    meta: { onError: true },
  });

  const clearSearch = (keep: Record<string, unknown>) => void navigate({ to: "/yeni", search: keep, replace: true } as never);

  const handledSource = useRef<string | undefined>(undefined);
  useEffect(() => {
    if (kaynak === undefined) {
      handledSource.current = undefined;
      return;
    }
    if (handledSource.current === kaynak) return;
    if (!store.hasCredentials) {
      handledSource.current = kaynak;
      requireCredentials();
      clearSearch({});
      return;
    }
    if (detail.isSuccess) {
      handledSource.current = kaynak;
      replaceWithUndo(store, () => store.loadFromGIBInvoice(detail.data), {
        message: LOADED_FROM_INVOICE_TEXT,
        isBlank: isBlankForm,
        announceBlank: true,
      });
      clearSearch({});
    } else if (detail.isError) {
      handledSource.current = kaynak;
      clearSearch({});
    }
  });

  const handledCustomer = useRef<string | undefined>(undefined);
  useEffect(() => {
    if (musteri === undefined) {
      handledCustomer.current = undefined;
      return;
    }
    if (handledCustomer.current === musteri) return;
    handledCustomer.current = musteri;
    const customer = store.savedRecipients.find((entry) => entry.id === musteri);
    if (customer) {
      // Starting over a filled form offers the same way back as loading an invoice or clearing.
      replaceWithUndo(store, () => store.startInvoiceFor(customer), { message: LOADED_FOR_CUSTOMER_TEXT, isBlank: isBlankForm });
    } else {
      toast.error(CUSTOMER_NOT_FOUND_TEXT);
    }
    const { musteri: _dropped, ...rest } = search;
    clearSearch(rest);
  });

  const loading = kaynak !== undefined && store.hasCredentials && handledSource.current !== kaynak;
  let body;
  if (loading) {
    body = (
      <div role="status" {...sx(styles.loading)}>
        <Loader2 size={18} aria-hidden="true" />
        Fatura bilgileri GİB’den alınıyor…
      </div>
    );
  } else if (!store.invoiceStarted && store.hasCredentials && isInvoiceFormEmpty(storeForm(store))) {
    body = <RecentInvoices />;
  } else {
    body = <InvoiceEditor key={store.invoiceFormRevision} initial={storeForm(store)} />;
  }
  return (
    <Screen title="Yeni fatura" toolbar={<SourceChip />}>
      {body}
    </Screen>
  );
}
