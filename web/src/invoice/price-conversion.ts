// Taking a saved service's price into the invoice currency through the central bank's rates.
import { formatShortDate } from "./dates.ts";
import { discountFromRate, roundMoney } from "./money.ts";
import { formatUnitPrice } from "./numbers.ts";

/** What the conversion needs of one exchange-rate lookup: the bulletin day and TRY per unit by code. */
export interface TcmbRatesLike {
  publishedOn: Date;
  rates: ReadonlyMap<string, number> | Readonly<Record<string, number>>;
}

export interface ConversionContext {
  /** Invoice currency code. */
  currency: string;
  /** TRY per unit of the invoice currency, or none. */
  rate?: number | null | undefined;
  /** True when the user typed the rate. */
  rateManual: boolean;
  /** The bulletin for the invoice date; none while it loads or after it failed. */
  tcmb?: TcmbRatesLike | null | undefined;
  tcmbFailed: boolean;
}

export interface ConvertedPrice {
  kind: "converted";
  /** TRY per unit of the price's currency. */
  fromRate: number;
  /** TRY per unit of the invoice currency. */
  toRate: number;
  manualRate: boolean;
  publishedOn: Date | undefined;
}

export type PriceConversion = { kind: "same" | "waiting" | "failed" | "unpublished" } | ConvertedPrice;

function rateOf(tcmb: TcmbRatesLike, code: string): number | undefined {
  const { rates } = tcmb;
  const value = rates instanceof Map ? rates.get(code) : Object.hasOwn(rates, code) ? (rates as Record<string, number>)[code] : undefined;
  return typeof value === "number" && Number.isFinite(value) && value > 0 ? value : undefined;
}

export function conversionFor(priceCurrency: string, context: ConversionContext): PriceConversion {
  if (priceCurrency === context.currency) return { kind: "same" };
  let fromRate = 1;
  let publishedOn: Date | undefined;
  const { tcmb } = context;
  if (priceCurrency !== "TRY") {
    if (!tcmb) return { kind: context.tcmbFailed ? "failed" : "waiting" };
    const rate = rateOf(tcmb, priceCurrency);
    if (rate === undefined) return { kind: "unpublished" };
    fromRate = rate;
    publishedOn = tcmb.publishedOn;
  }
  let toRate = 1;
  const manualRate = context.currency !== "TRY" && context.rateManual;
  if (context.currency !== "TRY") {
    const rate = context.rate;
    if (rate == null || !(rate > 0)) return { kind: "waiting" };
    toRate = rate;
    if (!context.rateManual && tcmb) publishedOn = tcmb.publishedOn;
  }
  return { kind: "converted", fromRate, toRate, manualRate, publishedOn };
}

export function convertAmount(amount: number, conversion: ConvertedPrice): number {
  return roundMoney((amount * conversion.fromRate) / conversion.toRate);
}

export interface ConvertibleService {
  quantity: number;
  unitPrice: number;
  discountRate: number;
  discountAmount: number;
}

export function convertService<T extends ConvertibleService>(service: T, conversion: ConvertedPrice): T {
  const unitPrice = convertAmount(service.unitPrice, conversion);
  const discountAmount =
    service.discountRate > 0
      ? discountFromRate({ ...service, unitPrice }, service.discountRate)
      : convertAmount(service.discountAmount, conversion);
  return { ...service, unitPrice, discountAmount };
}

function currencyWord(code: string): string {
  return code === "TRY" ? "TL" : code;
}

const priceFormats = new Map<string, Intl.NumberFormat | null>();

/**
 * A unit price shown as text, in the one form of every amount shown as text (the totals' formatMoney):
 * the currency's sign before the number ("₺15.000,00", "$1.200,50"), with the decimals the price has.
 */
export function formatPriceWithCurrency(amount: number, currency?: string | null): string {
  if (!currency) return formatUnitPrice(amount);
  let format = priceFormats.get(currency);
  if (format === undefined) {
    try {
      format = new Intl.NumberFormat("tr-TR", { style: "currency", currency, minimumFractionDigits: 2, maximumFractionDigits: 8 });
    } catch {
      format = null;
    }
    priceFormats.set(currency, format);
  }
  return format ? format.format(amount) : `${formatUnitPrice(amount)} ${currency}`;
}

function conversionSource(conversion: ConvertedPrice, now: Date): string | undefined {
  const bulletin = conversion.publishedOn ? `TCMB ${formatShortDate(conversion.publishedOn, now)}` : undefined;
  if (conversion.manualRate) return bulletin ? `${bulletin} ve girdiğin kur` : "girdiğin kur";
  return bulletin;
}

export function conversionNote(
  amount: number,
  priceCurrency: string,
  invoiceCurrency: string,
  conversion: PriceConversion,
  now: Date,
): string | undefined {
  const price = formatPriceWithCurrency(amount, priceCurrency);
  const target = currencyWord(invoiceCurrency);
  switch (conversion.kind) {
    case "same":
      return undefined;
    case "waiting":
      return `${price}. Kur gelince dönüştürülecek.`;
    case "failed":
      return `${price}. TCMB kuru alınamadı, fiyatı ${target} olarak yaz.`;
    case "unpublished":
      return `${price}. TCMB bu para birimi için kur yayınlamıyor, fiyatı ${target} olarak yaz.`;
    case "converted": {
      const converted = formatPriceWithCurrency(convertAmount(amount, conversion), invoiceCurrency);
      const source = conversionSource(conversion, now);
      return source ? `${price} → ${converted} (${source})` : `${price} → ${converted}`;
    }
  }
}
