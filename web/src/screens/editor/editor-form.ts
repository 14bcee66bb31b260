// The editor's one form over the whole invoice: values by path, the domain's validation on every change, and
// the submit meta that says whether the submission also signs.
import { useRef } from "react";
import { useAppForm } from "../../form/app-form.ts";
import { validateInvoiceForm } from "../../invoice/validation.ts";
import type { InvoiceForm } from "../../records/index.ts";

export interface SubmitMeta {
  sign: boolean;
}

export interface EditorFormHandlers {
  onSubmit(values: InvoiceForm, meta: SubmitMeta): void | Promise<void>;
  onSubmitInvalid(): void;
  today(): Date;
}

export function useInvoiceEditorForm(defaultValues: InvoiceForm, handlers: EditorFormHandlers) {
  const current = useRef(handlers);
  current.current = handlers;
  const defaultMeta: SubmitMeta = { sign: false };
  return useAppForm({
    defaultValues,
    onSubmitMeta: defaultMeta,
    validators: { onChange: ({ value }) => validateInvoiceForm(value, current.current.today()) },
    onSubmit: ({ value, meta }) => current.current.onSubmit(value, meta),
    onSubmitInvalid: () => current.current.onSubmitInvalid(),
  });
}

export type InvoiceEditorForm = ReturnType<typeof useInvoiceEditorForm>;

/** Writes a field as the program's own doing: no listeners, and by default no change to its meta. */
export const QUIET = { dontRunListeners: true, dontUpdateMeta: true } as const;
export const NO_LISTENERS = { dontRunListeners: true } as const;
