import type { MaskitoOptions, MaskitoPreprocessor } from "@maskito/core";
import { useMaskito } from "@maskito/react";
import { useCallback, useMemo, type Ref } from "react";
import { Input, type InputProps } from "./input.tsx";

export interface MaskedInputProps extends Omit<InputProps, "ref"> {
  mask: MaskitoOptions;
  keepSpaces?: boolean;
  ref?: Ref<HTMLInputElement>;
}

/** Typed or pasted text is upper-cased, and its blanks dropped unless `keepSpaces`, before the mask sees it. */
export function insertionPreprocessor(keepSpaces: boolean): MaskitoPreprocessor {
  return ({ elementState, data }, actionType) => {
    if (actionType !== "insert") return { elementState, data };
    const upper = data.toUpperCase();
    return { elementState, data: keepSpaces ? upper : upper.replace(/\s+/gu, "") };
  };
}

export function MaskedInput({ mask, keepSpaces = false, ref, autoCorrect = "off", spellCheck = false, ...props }: MaskedInputProps) {
  const options = useMemo<MaskitoOptions>(
    () => ({ ...mask, preprocessors: [insertionPreprocessor(keepSpaces), ...(mask.preprocessors ?? [])] }),
    [mask, keepSpaces],
  );
  const maskRef = useMaskito({ options });
  const setRef = useCallback(
    (element: HTMLInputElement | null) => {
      maskRef(element);
      if (typeof ref === "function") ref(element);
      else if (ref) (ref as { current: HTMLInputElement | null }).current = element;
    },
    [maskRef, ref],
  );
  return <Input {...props} ref={setRef} autoCorrect={autoCorrect} spellCheck={spellCheck} />;
}
