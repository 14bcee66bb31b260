// The invoice form kit: the form factory, its field components and the rows, sections and messages around them.
export { useAppForm, withForm } from "./app-form.ts";
export { fieldContext, formContext, useFieldContext, useFormContext } from "./contexts.ts";
export { useFieldError, visibleFieldError } from "./field-error.ts";
export * from "./fields.tsx";
export * from "./form-field.tsx";
export * from "./item-combobox.tsx";
export * from "./suggest-input.tsx";
export { useToday } from "./today.ts";
