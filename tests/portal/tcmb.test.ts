// @vitest-environment happy-dom
// The bulletin reader against the bulletin server over loopback.
import { afterAll, beforeAll, expect, it } from "vitest";
import { fetchTcmbRates } from "../../web/src/rates/tcmb";
import { nodeFetch } from "./node-fetch";
import { bulletinXml, startTcmbSimulator } from "./tcmb.mjs";

let tcmb: Awaited<ReturnType<typeof startTcmbSimulator>>;
beforeAll(async () => {
  tcmb = await startTcmbSimulator({
    bulletins: new Map([["28022025", bulletinXml([{ code: "USD", buying: "36.4521" }, { code: "JPY", unit: 100, buying: "24.1" }])]]),
  });
});
afterAll(() => tcmb.close());

it("uses Friday's bulletin for a Monday invoice", async () => {
  const rates = await fetchTcmbRates(new Date(2025, 2, 3, 12), {
    baseUrl: tcmb.url,
    fetch: (url) => nodeFetch(url, { method: "GET", headers: {} }),
  });
  expect(tcmb.requests).toEqual(["/kurlar/202503/02032025.xml", "/kurlar/202503/01032025.xml", "/kurlar/202502/28022025.xml"]);
  expect(rates.rates.USD).toBe(36.4521);
  expect(rates.rates.JPY).toBeCloseTo(0.241, 10);
  expect(rates.publishedOn).toEqual(new Date(2025, 1, 28));
});
