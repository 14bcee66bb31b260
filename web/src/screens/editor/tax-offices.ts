// The revenue administration's tax offices (the data and its source are in tax-office-rows.ts), each with the
// province of its code's first two digits (the plate code), and the suggestions of the tax-office field.
import { PROVINCES, provinceCode } from "../../invoice/provinces.ts";
import { matchesWordPrefixes } from "../../invoice/turkish.ts";
import type { Suggestion } from "../../form/suggest-input.tsx";
import { TAX_OFFICE_ROWS } from "./tax-office-rows.ts";

export interface TaxOffice {
  code: string;
  name: string;
  city: string;
}

const PROVINCE_BY_CODE = new Map(PROVINCES.map(([code, name]) => [code, name]));

export const TAX_OFFICES: readonly TaxOffice[] = TAX_OFFICE_ROWS.map(([code, name]) => ({
  code,
  name,
  city: PROVINCE_BY_CODE.get(code.slice(0, 2)) ?? "",
}));

export const TAX_OFFICE_LIMIT = 50;

export function taxOfficeSuggestions(text: string, province: string): Suggestion[] {
  const plate = provinceCode(province);
  if (plate === undefined && text.trim() === "") return [];
  const matches = TAX_OFFICES.filter((office) =>
    plate !== undefined
      ? office.code.startsWith(plate) && matchesWordPrefixes(text, office.name)
      : matchesWordPrefixes(text, office.name, office.city),
  );
  return matches.slice(0, TAX_OFFICE_LIMIT).map((office) => ({
    id: office.code,
    label: office.name,
    ...(plate === undefined ? { hint: office.city } : {}),
  }));
}
