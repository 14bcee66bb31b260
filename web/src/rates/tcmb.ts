// The central bank's daily bulletins: the forex buying rate of the newest bulletin before the
// invoice day, looking back at most seven days.
import { fetch as frameworkFetch } from "@korvane/framework/http";
import { TCMB_BASE_URL } from "../portal/config";

export interface TcmbRates {
  publishedOn: Date;
  rates: Record<string, number>;
  validFor: Date;
}

export class TCMBRateError extends Error {
  override name = "TCMBRateError";
}

export type BulletinFetch = (url: string) => Promise<{ status: number; ok: boolean; text(): Promise<string> }>;

export interface FetchTcmbRatesOptions {
  fetch?: BulletinFetch;
  baseUrl?: string;
  /** The XML parser; the web view's own when absent. */
  parseXml?: (text: string) => Document;
}

const EARLIEST = new Date(2005, 0, 4);
const DAYS_TRIED = 7;
const TOO_EARLY_TEXT =
  "TCMB’nin bu tarih için Türk lirası kuru yok: kurlar 04/01/2005 ve sonrası tarihli faturalar için var.";

const pad = (n: number) => String(n).padStart(2, "0");

export function bulletinPath(day: Date): string {
  const yyyy = String(day.getFullYear()).padStart(4, "0");
  const mm = pad(day.getMonth() + 1);
  return `/${yyyy}${mm}/${pad(day.getDate())}${mm}${yyyy}.xml`;
}

function firstDescendantText(element: Element, name: string): string {
  return element.getElementsByTagName(name)[0]?.textContent?.trim() ?? "";
}

/** Rates of one bulletin by currency code; a document the parser could not finish gives none. */
export function readBulletinRates(doc: Document): Record<string, number> {
  const rates: Record<string, number> = {};
  // A truncated bulletin still yields the currencies before the break; half a bulletin is not one.
  if (doc.getElementsByTagName("parsererror").length > 0) return rates;
  for (const currency of Array.from(doc.getElementsByTagName("Currency"))) {
    const code = currency.getAttribute("CurrencyCode");
    if (!code) continue;
    const unitText = firstDescendantText(currency, "Unit");
    const unit = unitText === "" ? 1 : Number(unitText);
    const buyingText = firstDescendantText(currency, "ForexBuying");
    const buying = buyingText === "" ? Number.NaN : Number(buyingText);
    const rate = buying / unit;
    if (unit > 0 && Number.isFinite(rate) && rate > 0) rates[code] = rate;
  }
  return rates;
}

const defaultParseXml = (text: string) => new DOMParser().parseFromString(text, "text/xml");

export async function fetchTcmbRates(date: Date = new Date(), options: FetchTcmbRatesOptions = {}): Promise<TcmbRates> {
  const fetchBulletin: BulletinFetch = options.fetch ?? ((url) => globalThis.fetch(url));
  const parseXml = options.parseXml ?? defaultParseXml;
  const base = options.baseUrl ? options.baseUrl.replace(/\/+$/, "") : TCMB_BASE_URL;
  const invoiceDay = new Date(date.getFullYear(), date.getMonth(), date.getDate());
  if (Number.isNaN(invoiceDay.getTime()) || invoiceDay < EARLIEST) throw new TCMBRateError(TOO_EARLY_TEXT);

  for (let n = 1; n <= DAYS_TRIED; n++) {
    const day = new Date(invoiceDay.getFullYear(), invoiceDay.getMonth(), invoiceDay.getDate() - n);
    const response = await fetchBulletin(`${base}/kurlar${bulletinPath(day)}`);
    if (!response.ok) continue;
    const text = await response.text();
    let rates: Record<string, number>;
    try {
      rates = readBulletinRates(parseXml(text));
    } catch {
      continue;
    }
    if (Object.keys(rates).length > 0) return { publishedOn: day, rates, validFor: invoiceDay };
  }
  const shown = `${pad(invoiceDay.getDate())}/${pad(invoiceDay.getMonth() + 1)}/${invoiceDay.getFullYear()}`;
  throw new TCMBRateError(`${shown} tarihli fatura için TCMB kur bülteni bulunamadı.`);
}

/** Every lookup of the application: the framework's HTTP client, confined to the bulletin path. */
export function getTcmbRates(date?: Date): Promise<TcmbRates> {
  return fetchTcmbRates(date, { fetch: (url) => frameworkFetch(url) });
}
