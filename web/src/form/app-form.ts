// The editor's form factory: the form facility's hook with the field components registered under the names the
// sections use (`<form.AppField name=… children={(field) => <field.TextField …/>} />`).
import { createFormHook } from "@tanstack/react-form";
import { fieldContext, formContext } from "./contexts.ts";
import {
  ChoiceField,
  ComboboxField,
  DateField,
  MaskedField,
  NumberField,
  SelectField,
  SuggestField,
  TextareaField,
  TextField,
  TimeField,
} from "./fields.tsx";

export const { useAppForm, withForm } = createFormHook({
  fieldContext,
  formContext,
  fieldComponents: {
    ChoiceField,
    ComboboxField,
    DateField,
    MaskedField,
    NumberField,
    SelectField,
    SuggestField,
    TextareaField,
    TextField,
    TimeField,
  },
  formComponents: {},
});
