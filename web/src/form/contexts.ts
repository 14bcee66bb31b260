// The form facility's contexts, apart from the field components so that those can read them without a cycle.
import { createFormHookContexts } from "@tanstack/react-form";

export const { fieldContext, formContext, useFieldContext, useFormContext } = createFormHookContexts();
