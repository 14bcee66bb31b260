// A stand-in for the central bank's daily bulletin server: /kurlar/YYYYMM/DDMMYYYY.xml for the
// days a test publishes, 404 for every other day (weekends and holidays look like that too).
import http from "node:http";
import https from "node:https";

/** A bulletin in the central bank's layout. @param {{ code: string, unit?: number|string, buying: number|string }[]} rates */
export function bulletinXml(rates, date = "03.03.2025") {
  const currencies = rates
    .map(
      (r) =>
        `<Currency CrossOrder="0" Kod="${r.code}" CurrencyCode="${r.code}">` +
        `<Unit>${r.unit ?? 1}</Unit><Isim>X</Isim><CurrencyName>${r.code}</CurrencyName>` +
        `<ForexBuying>${r.buying}</ForexBuying><ForexSelling>${r.buying}</ForexSelling>` +
        `<BanknoteBuying></BanknoteBuying><BanknoteSelling></BanknoteSelling></Currency>`,
    )
    .join("");
  return `<?xml version="1.0" encoding="ISO-8859-9"?><?xml-stylesheet type="text/xsl" href="isokur.xsl"?>` +
    `<Tarih_Date Tarih="${date}" Date="${date}" Bulten_No="2025/44">${currencies}</Tarih_Date>`;
}

/**
 * @param {{ port?: number, bulletins?: Map<string, string>, tls?: { cert: string, key: string } }} [options]
 *   keys are DDMMYYYY; with `tls` (PEM texts) it speaks HTTPS, as the central bank does.
 */
export async function startTcmbSimulator(options = {}) {
  const bulletins = options.bulletins ?? new Map();
  const requests = [];
  const listener = (req, res) => {
    const path = new URL(req.url ?? "/", "http://127.0.0.1").pathname;
    requests.push(path);
    const match = /^\/kurlar\/(\d{6})\/(\d{8})\.xml$/.exec(path);
    const day = match && match[2].slice(4, 8) + match[2].slice(2, 4) === match[1] ? match[2] : undefined;
    const body = day === undefined ? undefined : bulletins.get(day);
    if (body === undefined) {
      res.writeHead(404, { "content-type": "text/html" });
      res.end("<html><body>Not Found</body></html>");
      return;
    }
    res.writeHead(200, { "content-type": "text/xml" });
    res.end(body);
  };
  const server = options.tls ? https.createServer(options.tls, listener) : http.createServer(listener);
  await new Promise((resolve) => server.listen(options.port ?? 0, "127.0.0.1", resolve));
  const address = /** @type {import("node:net").AddressInfo} */ (server.address());
  return {
    url: `${options.tls ? "https" : "http"}://127.0.0.1:${address.port}`,
    bulletins,
    requests,
    close: () => new Promise((resolve) => { server.closeAllConnections?.(); server.close(() => resolve()); }),
  };
}
