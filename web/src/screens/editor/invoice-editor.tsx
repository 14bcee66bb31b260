// The editor: one form over the whole invoice, mirrored into the store on every change, with the summary or the
// created outcome beside it. Submitting creates the draft on the portal, or creates and signs it.
import * as stylex from "@stylexjs/stylex";
import { sx, toast } from "@korvane/ui";
import { useMutation, useQueryClient } from "@tanstack/react-query";
import { useStore } from "@tanstack/react-form";
import { useEffect, useRef, useSyncExternalStore } from "react";
import { toPdfModel } from "../../invoice/invoice-shapes.ts";
import { customerDisplayName, customerPdfLanguage, findSavedCustomer } from "../../invoice/customers.ts";
import { invoiceTotals } from "../../invoice/money.ts";
import { nonFiniteItemFields } from "../../invoice/validation.ts";
import { invoiceFormWarnings } from "../../invoice/validation.ts";
import { parseRateNumber } from "../../invoice/numbers.ts";
import { pickPdfLanguage, type PdfLanguage } from "../../invoice/reference.ts";
import { extractQrValue } from "../../portal/invoice-html.ts";
import { portalClient } from "../../portal/framework-client.ts";
import { gibAccountOf, GibRunner, invoiceHtmlQuery } from "../../portal/runner.ts";
import type { Customer, InvoiceForm } from "../../records/index.ts";
import { FormSection } from "../../form/form-field.tsx";
import { useToday } from "../../form/today.ts";
import { AdvancedSection } from "./advanced-section.tsx";
import { useClearInvoiceForm } from "./clear-form.tsx";
import { CreatedPanel } from "./created-panel.tsx";
import { NO_LISTENERS, useInvoiceEditorForm, type InvoiceEditorForm } from "./editor-form.ts";
import { focusFirstInvalid } from "./focus.ts";
import { InvoiceHeaderSection } from "./header-section.tsx";
import { ItemsSection } from "./items-section.tsx";
import { shortcutModifier } from "./keys.ts";
import { editorServices, PDF_FAILED_TEXT, useEditorStore, type EditorStore } from "./ports.ts";
import { useCurrencyRate } from "./rate.tsx";
import { RecipientSection } from "./recipient-section.tsx";
import {
  beginSubmission,
  currentOutcome,
  editorSessionState,
  endSubmission,
  submitInvoice,
  subscribeEditorSession,
  type CreatedDraft,
  type SubmissionVariables,
} from "./submission.ts";
import { SummaryPanel } from "./summary-panel.tsx";

const styles = stylex.create({
  layout: { display: "grid", gridTemplateColumns: "minmax(0, 1fr) 20rem", gap: "2rem", alignItems: "start", padding: "1.5rem" },
  main: { display: "flex", flexDirection: "column", gap: "2rem", minWidth: 0 },
  side: { position: "sticky", top: "1rem" },
});

/** The PDF language of an invoice: the recipient's choice, else the saved customer's, else by the recipient. */
export function invoicePdfLanguage(values: InvoiceForm, customers: readonly Customer[]): PdfLanguage {
  const saved = findSavedCustomer(
    customers,
    values.recipient.taxIDOrTRID,
    customerDisplayName(values.recipient),
    values.recipient.country,
  );
  return pickPdfLanguage(values.recipient.pdfLanguage, saved ? customerPdfLanguage(saved) : undefined, customerPdfLanguage(values.recipient));
}

function insideDialog(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest('[role="dialog"], [role="alertdialog"]') !== null;
}

function useEditorSession() {
  return useSyncExternalStore(subscribeEditorSession, editorSessionState);
}

const PARTS = ["recipient", "invoiceSettings", "items", "note", "advancedFields"] as const;

/** Writes every part of the form that differs from the store's into the store. */
function mirror(values: InvoiceForm, store: EditorStore): void {
  for (const part of PARTS) {
    if (values[part] === store[part]) continue;
    switch (part) {
      case "recipient":
        store.setRecipient(values.recipient);
        break;
      case "invoiceSettings":
        store.setInvoiceSettings(values.invoiceSettings);
        break;
      case "items":
        store.setItems(values.items);
        break;
      case "note":
        store.setNote(values.note);
        break;
      case "advancedFields":
        store.setAdvancedFields(values.advancedFields);
        break;
    }
  }
}

export function InvoiceEditor({ initial }: { initial: InvoiceForm }) {
  const services = editorServices();
  const store = useEditorStore();
  const queryClient = useQueryClient();
  const requireCredentials = services.useRequireCredentials();
  const signing = services.useSMSSigning();
  const today = useToday();
  const root = useRef<HTMLDivElement | null>(null);
  const session = useEditorSession();
  const clear = useClearInvoiceForm();

  const mutation = useMutation({
    mutationFn: (variables: SubmissionVariables) => {
      const account = gibAccountOf(store);
      return submitInvoice(
        {
          account,
          entityId: store.activeEntity.id,
          runner: GibRunner,
          client: portalClient,
          signing,
          fetchHtml: (ettn, signed) => queryClient.fetchQuery(invoiceHtmlQuery(account, ettn, signed ? "Onaylandı" : "Onaylanmadı")),
          getStore: services.getStore,
          postCreate: {
            invalidateQueries: (queryKey) => queryClient.invalidateQueries({ queryKey }),
            setInvoiceDateRange: (update) => services.getStore().setInvoiceDateRange(update),
            setInvoiceDueDate: services.setInvoiceDueDate,
          },
        },
        variables,
      );
    },
  });

  const form: InvoiceEditorForm = useInvoiceEditorForm(initial, {
    today: () => today,
    onSubmitInvalid: () => focusFirstInvalid(root.current),
    onSubmit: async (values, meta) => {
      if (!requireCredentials()) return;
      const pdfLanguage = invoicePdfLanguage(values, store.savedRecipients);
      // The error toast of a failed submission is the application's; the form stays as it is.
      await mutation.mutateAsync({ sign: meta.sign, values, pdfLanguage }).catch(() => undefined);
    },
  });

  const values = useStore(form.store, (state) => state.values);
  const latestStore = useRef(store);
  latestStore.current = store;
  useEffect(() => {
    mirror(form.state.values, latestStore.current);
    const subscription = form.store.subscribe(() => mirror(form.state.values, latestStore.current));
    return () => subscription.unsubscribe();
  }, [form]);

  const { rateDescription } = useCurrencyRate(form, values);
  const pdfLanguage = invoicePdfLanguage(values, store.savedRecipients);
  const warnings = invoiceFormWarnings(values, today, store.companyInfo.taxID);
  const totals = invoiceTotals(values.items);
  const rate = values.invoiceSettings.currency !== "TRY" ? parseRateNumber(values.invoiceSettings.currencyRate) : undefined;
  const outcome = currentOutcome(session.outcome, values);

  const press = (sign: boolean) => {
    if (currentOutcome(editorSessionState().outcome, form.state.values)) return;
    if (!beginSubmission(sign)) return;
    void form
      .handleSubmit({ sign })
      .catch(() => undefined)
      .finally(endSubmission);
  };
  const pressRef = useRef(press);
  pressRef.current = press;

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Enter" || !shortcutModifier(event) || event.isComposing || insideDialog(event.target)) return;
      const byRadio = event.target instanceof Element && event.target.getAttribute("role") === "radio";
      if (event.defaultPrevented && !byRadio) return;
      event.preventDefault();
      // A held key repeats: only its first press counts.
      if (event.repeat) return;
      pressRef.current(event.shiftKey);
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, []);

  useEffect(() => {
    if (document.activeElement === null || document.activeElement === document.body) {
      document.getElementById("recipient.title")?.focus();
    }
  }, []);

  const setPdfLanguage = (language: PdfLanguage) =>
    form.setFieldValue("recipient", { ...form.getFieldValue("recipient"), pdfLanguage: language }, { ...NO_LISTENERS, dontUpdateMeta: true });

  const download = (draft?: CreatedDraft) => {
    const current = draft && outcome ? outcome.values : form.state.values;
    const broken = nonFiniteItemFields(current.items);
    if (broken.length > 0) {
      for (const path of broken) form.setFieldMeta(path as never, (meta) => ({ ...meta, isTouched: true }));
      void form.validate("change");
      focusFirstInvalid(root.current);
      return;
    }
    const model = toPdfModel(current, {
      company: store.companyInfo,
      ...(draft ? { date: draft.date } : {}),
      entityName: store.activeEntity.name,
      ettn: draft?.uuid ?? "",
      gibNumber: draft?.number ?? "",
      language: pdfLanguage,
      now: new Date(),
      ...(draft?.signed && draft.html ? { qrValue: extractQrValue(draft.html) ?? "" } : {}),
    });
    void services.downloadInvoicePdf(model).catch(() => toast.error(PDF_FAILED_TEXT));
  };

  return (
    <div ref={root} {...sx(styles.layout)}>
      <div {...sx(styles.main)}>
        <RecipientSection form={form} recipient={values.recipient} />
        <InvoiceHeaderSection form={form} rateDescription={rateDescription} values={values} warnings={warnings} />
        <FormSection title="Hizmetler">
          <ItemsSection form={form} warnings={warnings} />
        </FormSection>
        <form.AppField
          name="note"
          children={(field) => <field.TextareaField label="Not" placeholder="Faturada görünecek not" rows={2} />}
        />
        <AdvancedSection currency={values.invoiceSettings.currency} form={form} total={totals.total} warnings={warnings} />
      </div>
      <aside {...sx(styles.side)}>
        {outcome ? (
          <CreatedPanel
            draft={outcome.draft}
            pdfLanguage={pdfLanguage}
            onPdfLanguageChange={setPdfLanguage}
            onDownload={() => download(outcome.draft)}
            onNewInvoice={() => store.resetInvoiceForm()}
          />
        ) : (
          <SummaryPanel
            values={values}
            warnings={warnings}
            rate={rate}
            pdfLanguage={pdfLanguage}
            onPdfLanguageChange={setPdfLanguage}
            onDownload={() => download()}
            running={session.running}
            onSubmit={press}
            onClear={clear}
          />
        )}
      </aside>
      {signing.dialog}
    </div>
  );
}
