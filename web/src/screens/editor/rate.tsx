// The exchange rate of a foreign-currency invoice: the central bank's rate of the invoice date fills the rate
// field until the user types one; the field stores text so that what the user typed stays as typed.
import { useQuery } from "@tanstack/react-query";
import { useEffect } from "react";
import { queryOptions } from "@tanstack/react-query";
import { formatPortalDate, parsePortalDate } from "../../invoice/dates.ts";
import { formatPlainNumber, formatRate, hasDigit, parseTurkishNumber } from "../../invoice/numbers.ts";
import { getTcmbRates, type TcmbRates } from "../../rates/tcmb.ts";
import type { InvoiceForm } from "../../records/index.ts";
import { useToday } from "../../form/today.ts";
import { QUIET, type InvoiceEditorForm } from "./editor-form.ts";

export const TCMB_RATES_STALE_MS = 300_000;

export const tcmbRatesQuery = (date: string) =>
  queryOptions({
    queryKey: ["tcmb-rates", date] as const,
    staleTime: TCMB_RATES_STALE_MS,
    queryFn: (): Promise<TcmbRates> => getTcmbRates(parsePortalDate(date)),
  });

export type RateDescription =
  | { kind: "loading" }
  | { kind: "error" }
  | { kind: "unpublished" }
  | { kind: "tcmb"; publishedOn: Date; validFor: Date }
  | { kind: "manual"; tcmbAvailable: boolean };

export interface RateQueryState {
  data?: TcmbRates | undefined;
  isError: boolean;
}

export function bankRateOf(data: TcmbRates | undefined, currency: string): number | undefined {
  const rate = data?.rates[currency];
  return typeof rate === "number" && Number.isFinite(rate) && rate > 0 ? rate : undefined;
}

export function describeRate(foreign: boolean, manual: boolean, query: RateQueryState, currency: string): RateDescription | undefined {
  const rate = bankRateOf(query.data, currency);
  if (manual) return { kind: "manual", tcmbAvailable: rate !== undefined };
  if (query.isError) return { kind: "error" };
  if (query.data && rate === undefined) return { kind: "unpublished" };
  if (query.data) return { kind: "tcmb", publishedOn: query.data.publishedOn, validFor: query.data.validFor };
  return foreign ? { kind: "loading" } : undefined;
}

/** The rate text the bank's rate asks for, or none when the user's own rate stands. */
export function bankRateText(manual: boolean, rate: number | undefined): string | undefined {
  if (manual) return undefined;
  return rate === undefined ? "" : formatRate(rate);
}

/** The date the rates are read for: the typed invoice date, else today. */
export function rateDate(manualDate: string, today: Date): string {
  return manualDate || formatPortalDate(today);
}

export function useCurrencyRate(form: InvoiceEditorForm, values: InvoiceForm) {
  const today = useToday();
  const currency = values.invoiceSettings.currency;
  const foreign = currency !== "TRY";
  const manual = values.advancedFields.currencyRateManual === true;
  const query = useQuery({ ...tcmbRatesQuery(rateDate(values.advancedFields.manualDate, today)), enabled: foreign });
  const rate = foreign ? bankRateOf(query.data, currency) : undefined;

  useEffect(() => {
    if (!foreign) return;
    const text = bankRateText(manual, rate);
    if (text !== undefined && form.getFieldValue("invoiceSettings.currencyRate") !== text) {
      form.setFieldValue("invoiceSettings.currencyRate", text, QUIET);
    }
  }, [foreign, rate, manual, form]);

  const rateDescription = foreign ? describeRate(foreign, manual, query, currency) : undefined;
  return { foreign, rateDescription };
}

/** The number a stored rate text shows: Turkish or plain notation, a leading minus kept; empty shows empty. */
export function shownRate(text: string, parse: (text: string) => number | undefined = parseTurkishNumber): number {
  if (text.trim() === "") return Number.NaN;
  const parsed = parse(text);
  if (parsed !== undefined) return parsed;
  if (text.startsWith("-") && hasDigit(text.slice(1))) {
    const rest = parse(text.slice(1));
    if (rest !== undefined) return -rest;
  }
  return Number.NaN;
}

/** What the rate field stores for what the number input holds; `inputText` is absent for a stepper change. */
export function storedRate(inputText: string | undefined, value: number): string {
  const blank = inputText !== undefined && inputText.trim() === "";
  if (blank && (value === 0 || Number.isNaN(value))) return "";
  if (inputText !== undefined && !blank && !Number.isFinite(value)) return inputText;
  if (!Number.isFinite(value)) return inputText ?? "";
  const plain = String(value);
  if (/e/iu.test(plain)) return formatPlainNumber(value, 20);
  return plain.replace(".", ",");
}
