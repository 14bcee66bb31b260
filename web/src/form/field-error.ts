// When a field's error becomes visible. A typed field stays quiet while the user is still typing into it for the
// first time: it speaks once the field was left, or once a submission was attempted.
import { useStore } from "@tanstack/react-form";
import { useFieldContext } from "./contexts.ts";

export interface FieldErrorMeta {
  errors: readonly unknown[];
  isTouched: boolean;
  isBlurred: boolean;
  isDirty: boolean;
}

export function visibleFieldError(meta: FieldErrorMeta, submissionAttempts: number, typed: boolean): string | undefined {
  const error = meta.errors.find((entry): entry is string => typeof entry === "string");
  if (error === undefined) return undefined;
  if (!typed) return meta.isTouched ? error : undefined;
  if (meta.isDirty && meta.isBlurred) return error;
  return meta.isTouched && submissionAttempts > 0 ? error : undefined;
}

export function useFieldError({ typed = false }: { typed?: boolean } = {}): string | undefined {
  const field = useFieldContext<unknown>();
  const attempts = useStore(field.form.store, (state) => state.submissionAttempts);
  return visibleFieldError(field.state.meta, attempts, typed);
}
