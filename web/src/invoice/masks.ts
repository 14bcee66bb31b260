// Input masks of the IBAN, customs tariff (GTİP) and telephone fields.
import type { MaskitoOptions, MaskitoPostprocessor, MaskitoPreprocessor } from "@maskito/core";
import { formatPhone } from "./phone.ts";

const LETTER = /[A-Z]/u;
const DIGIT = /\d/u;
const ALNUM = /[A-Z\d]/u;

function ibanPattern(): (RegExp | string)[] {
  const pattern: (RegExp | string)[] = [LETTER, LETTER, DIGIT, DIGIT];
  for (let i = 0; i < 30; i++) {
    if (i % 4 === 0) pattern.push(" ");
    pattern.push(ALNUM);
  }
  return pattern;
}

const upperCaseInsertion: MaskitoPreprocessor = ({ elementState, data }) => ({
  elementState: { ...elementState, value: elementState.value.toUpperCase() },
  data: data.toUpperCase(),
});

/** "TR33 0006 1005 1978 6457 8413 26": country letters and check digits, then groups of four; at most 42 characters. */
export const IBAN_MASK: MaskitoOptions = {
  mask: ibanPattern(),
  preprocessors: [upperCaseInsertion],
};

/** The 12-digit customs tariff number as "0000.00.00.00.00". */
export const GTIP_MASK: MaskitoOptions = {
  mask: [DIGIT, DIGIT, DIGIT, DIGIT, ".", DIGIT, DIGIT, ".", DIGIT, DIGIT, ".", DIGIT, DIGIT, ".", DIGIT, DIGIT],
};

function cleanPhoneInsertion(data: string): string {
  return data.replace(/[^\d+\s]/gu, "").replace(/\s+/gu, " ");
}

const phoneInsertion: MaskitoPreprocessor = ({ elementState, data }, actionType) => {
  if (actionType !== "insert") return { elementState, data };
  const cleaned = cleanPhoneInsertion(data);
  const [from, to] = elementState.selection;
  const { value } = elementState;
  const remaining = (value.slice(0, from) + value.slice(to)).trim();
  const trimmed = cleaned.trim();
  const fullNumber = trimmed.startsWith("+") || trimmed.replace(/\D/gu, "").length >= 10;
  // A pasted full number replaces the prefix the field starts with.
  if (fullNumber && (remaining === "" || remaining === "+90")) {
    return { elementState: { value: "", selection: [0, 0] }, data: trimmed };
  }
  const leftTrimmed = cleaned.trimStart();
  if (from === 0 && !value.startsWith("+") && leftTrimmed.startsWith("+")) {
    return { elementState, data: leftTrimmed };
  }
  return { elementState, data: cleaned.replaceAll("+", "") };
};

function countSigns(text: string): number {
  return text.replace(/[^\d+]/gu, "").length;
}

function positionAfterSigns(text: string, count: number): number {
  if (count <= 0) return 0;
  let seen = 0;
  for (let i = 0; i < text.length; i++) {
    if (/[\d+]/u.test(text[i] ?? "")) seen += 1;
    if (seen === count) return i + 1;
  }
  return text.length;
}

const phoneReformat: MaskitoPostprocessor = ({ value, selection }) => {
  const formatted = formatPhone(value, { cap: true });
  const caret = selection[1];
  const at = caret >= value.length ? formatted.length : positionAfterSigns(formatted, countSigns(value.slice(0, caret)));
  return { value: formatted, selection: [at, at] };
};

/** An optional leading "+" and digits and blanks, re-formatted after every change. */
export const PHONE_MASK: MaskitoOptions = {
  mask: /^\+?[\d ]*$/u,
  preprocessors: [phoneInsertion],
  postprocessors: [phoneReformat],
};
