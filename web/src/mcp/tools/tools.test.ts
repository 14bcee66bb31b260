import { describe, expect, it } from "vitest";
import { TCMBRateError } from "../../rates/tcmb";
import { runMcpTool } from "../mcp-tools";
import { testContext, testCustomer } from "../tool-context.test-support";

const signal = new AbortController().signal;
const customer = testCustomer;

describe("list_customers", () => {
  const customers = [
    customer({ id: "old", title: "Işık Yapı", taxIDOrTRID: "1111111111", country: "Türkiye", lastInvoicedAt: "2025-01-01T00:00:00Z" }),
    customer({ id: "never", name: "Ada", surname: "Lovelace", taxIDOrTRID: "2222222222", country: "Birleşik Krallık" }),
    customer({ id: "new", title: "Çınar Ltd", taxIDOrTRID: "3333333333", lastInvoicedAt: "2026-01-01T00:00:00Z", currency: "USD" }),
  ];
  const context = testContext([{ id: "c1", name: "Acme", customers }]);

  it("lists the newest invoiced first with the defaults completed and empty members left out", async () => {
    const { result, activity } = await runMcpTool(context, "list_customers", {}, signal);
    const body = JSON.parse(result.content[0].text);
    expect(body.company).toEqual({ id: "c1", name: "Acme" });
    expect(body.customers.map((c: { id: string }) => c.id)).toEqual(["new", "old", "never"]);
    expect(body.customers[2]).toEqual({
      address: "",
      country: "Birleşik Krallık",
      defaults: { invoiceType: "ISTISNA", pdfLanguage: "en" },
      id: "never",
      name: "Ada Lovelace",
      personName: "Ada",
      personSurname: "Lovelace",
      taxIDOrTRID: "2222222222",
    });
    expect(body.customers[0].defaults).toEqual({ currency: "USD", invoiceType: "SATIS", pdfLanguage: "tr" });
    expect(activity.result).toBe("3 müşteri");
  });

  it.each([
    ["isik", ["old"]],
    ["ÇINAR", ["new"]],
    ["2222", ["never"]],
    ["ada yapı", []],
  ])("query %s", async (query, ids) => {
    const { result } = await runMcpTool(context, "list_customers", { query }, signal);
    expect(JSON.parse(result.content[0].text).customers.map((c: { id: string }) => c.id)).toEqual(ids);
  });
});

describe("get_exchange_rate", () => {
  const run = (args: unknown, currencyRate: (code: string, date: Date) => Promise<number | undefined>) =>
    runMcpTool(testContext([{ id: "c1", name: "Acme" }], { overrides: { currencyRate } }), "get_exchange_rate", args, signal);

  it("gives the rate of the invoice date, defaulting to today", async () => {
    let asked: [string, Date] | undefined;
    const { result, activity } = await run({ currency: "usd", date: "02/01/2026" }, async (code, date) => {
      asked = [code, date];
      return 35.2814;
    });
    expect(asked![0]).toBe("USD");
    expect(asked![1].getDate()).toBe(2);
    expect(JSON.parse(result.content[0].text)).toMatchObject({ currency: "USD", invoiceDate: "02/01/2026", rate: 35.2814 });
    expect(activity).toEqual({ company: "Acme", ok: true, result: "USD 35,2814", summary: "USD" });
    const today = await run({ currency: "EUR" }, async () => 1);
    expect(JSON.parse(today.result.content[0].text).invoiceDate).toBe("15/01/2026");
  });

  it.each([
    [
      async () => undefined,
      "TCMB USD için kur yayımlamıyor: bu tarihin bülteninde USD yok. Faturada kuru create_invoice’a currencyRate ile ver.",
      "currency-not-published",
    ],
    [async () => Promise.reject(new Error("fetch failed")), "TCMB’nin USD kuru alınamadı. Biraz sonra tekrar dene.", "currency-rate"],
    [
      async () => Promise.reject(new TCMBRateError("02/01/2026 tarihli fatura için TCMB kur bülteni bulunamadı.")),
      "02/01/2026 tarihli fatura için TCMB kur bülteni bulunamadı.",
      "currency-rate",
    ],
  ])("a missing rate answers what went wrong", async (currencyRate, message, code) => {
    const { result } = await run({ currency: "USD" }, currencyRate);
    expect(JSON.parse(result.content[0].text).error).toMatchObject({ message, code });
  });
});
