import { describe, expect, it } from "vitest";
import { TCMBRateError, fetchTcmbRates, readBulletinRates, type BulletinFetch } from "./tcmb";

const bulletin = (currencies: string) => `<?xml version="1.0"?><Tarih_Date>${currencies}</Tarih_Date>`;
const usd = '<Currency CurrencyCode="USD"><Unit>1</Unit><ForexBuying>36.5</ForexBuying></Currency>';

function server(days: Record<string, string | Error>) {
  const asked: string[] = [];
  const fetch: BulletinFetch = async (url) => {
    asked.push(url);
    const body = days[url.slice(url.indexOf("/kurlar/"))];
    if (body instanceof Error) throw body;
    return { status: body === undefined ? 404 : 200, ok: body !== undefined, text: async () => body ?? "" };
  };
  return { fetch, asked };
}

describe("bulletin days", () => {
  it("asks 28 February first for an invoice of 1 March 2025, late in the evening", async () => {
    const { fetch, asked } = server({ "/kurlar/202502/28022025.xml": bulletin(usd) });
    const rates = await fetchTcmbRates(new Date(2025, 2, 1, 23, 59), { fetch, baseUrl: "https://t.test//" });
    expect(asked).toEqual(["https://t.test/kurlar/202502/28022025.xml"]);
    expect(rates).toEqual({ publishedOn: new Date(2025, 1, 28), rates: { USD: 36.5 }, validFor: new Date(2025, 2, 1) });
  });

  it("skips the weekend, an HTML page and a truncated bulletin", async () => {
    const { fetch, asked } = server({
      "/kurlar/202503/02032025.xml": "<html><body>Hata</body></html>",
      "/kurlar/202503/01032025.xml": bulletin(usd).slice(0, -20),
      "/kurlar/202502/28022025.xml": bulletin(usd),
    });
    const rates = await fetchTcmbRates(new Date(2025, 2, 3), { fetch, baseUrl: "https://t.test" });
    expect(asked).toHaveLength(3);
    expect(rates.publishedOn).toEqual(new Date(2025, 1, 28));
  });

  it("accepts 04/01/2005 and refuses the day before without a request", async () => {
    const { fetch, asked } = server({});
    await expect(fetchTcmbRates(new Date(2005, 0, 4), { fetch, baseUrl: "https://t.test" })).rejects.toThrow(
      new TCMBRateError("04/01/2005 tarihli fatura için TCMB kur bülteni bulunamadı."),
    );
    expect(asked.at(0)).toBe("https://t.test/kurlar/200501/03012005.xml");
    expect(asked.at(-1)).toBe("https://t.test/kurlar/200412/28122004.xml");
    asked.length = 0;
    const early = await fetchTcmbRates(new Date(2005, 0, 3), { fetch }).catch((e: unknown) => e);
    expect(early).toBeInstanceOf(TCMBRateError);
    expect(asked).toEqual([]);
  });

  it("passes a transport failure on unchanged", async () => {
    const failure = new TypeError("Load failed");
    const { fetch, asked } = server({ "/kurlar/202503/02032025.xml": failure });
    await expect(fetchTcmbRates(new Date(2025, 2, 3), { fetch })).rejects.toBe(failure);
    expect(asked).toHaveLength(1);
  });
});

describe("reading a bulletin", () => {
  it("divides by the unit and skips unusable currencies", () => {
    const doc = new DOMParser().parseFromString(
      bulletin(
        '<Currency CurrencyCode="JPY"><Unit>100</Unit><ForexBuying>25.5</ForexBuying></Currency>' +
          '<Currency CurrencyCode="X"><Unit>0</Unit><ForexBuying>1</ForexBuying></Currency>' +
          '<Currency CurrencyCode="Y"><Unit>1</Unit><ForexBuying></ForexBuying></Currency>' +
          '<Currency CurrencyCode=""><ForexBuying>1</ForexBuying></Currency>' +
          '<Currency CurrencyCode="EUR"><ForexBuying> 40 </ForexBuying></Currency>' +
          '<Currency CurrencyCode="EUR"><ForexBuying>41</ForexBuying></Currency>',
      ),
      "text/xml",
    );
    expect(readBulletinRates(doc)).toEqual({ JPY: 0.255, EUR: 41 });
  });
});
