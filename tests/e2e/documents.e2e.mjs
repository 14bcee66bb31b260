// The e-Arşiv documents of a portal invoice through the real program: the portal simulator's invoice
// view rendered by html_to_pdf and its ZIP, both saved by save_download into the Downloads folder.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, join } from "node:path";
import { after, before, test } from "node:test";
import { startPortalSimulator } from "../portal/simulator.mjs";
import { startSession } from "./webdriver.mjs";

const USER = "33333301";
const PASSWORD = "1";

let sim;
let session;
let home;
let portal;
let invoice;

// Just enough of the portal's protocol to fetch what the application's portal client fetches.
async function portalLogin(url) {
  const form = new URLSearchParams([
    ["assoscmd", "anologin"],
    ["rtype", "json"],
    ["userid", USER],
    ["sifre", PASSWORD],
    ["sifre2", PASSWORD],
    ["parola", "1"],
  ]);
  const response = await fetch(`${url}/earsiv-services/assos-login`, {
    method: "POST",
    headers: { "content-type": "application/x-www-form-urlencoded", referer: `${url}/intragiris.html` },
    body: form.toString(),
  });
  const cookie = response.headers
    .getSetCookie()
    .map((line) => line.split(";")[0])
    .find((pair) => pair.startsWith("JSESSIONID="));
  const { token } = await response.json();
  assert.ok(token && cookie, "portal login");
  return { url, token, cookie };
}

async function dispatch({ url, token, cookie }, cmd, pageName, params) {
  const form = new URLSearchParams([
    ["cmd", cmd],
    ["callid", "e2e-1"],
    ["pageName", pageName],
    ["token", token],
    ["jp", JSON.stringify(params)],
  ]);
  const response = await fetch(`${url}/earsiv-services/dispatch`, {
    method: "POST",
    headers: { "content-type": "application/x-www-form-urlencoded", referer: `${url}/index.jsp`, cookie },
    body: form.toString(),
  });
  const reply = await response.json();
  assert.equal(reply.error, undefined, JSON.stringify(reply));
  return reply.data;
}

async function downloadZip({ url, token, cookie }, row) {
  const query = new URLSearchParams({
    token,
    ettn: row.ettn,
    belgeTip: "FATURA",
    onayDurumu: row.onayDurumu,
    cmd: "EARSIV_PORTAL_BELGE_INDIR",
  });
  const response = await fetch(`${url}/earsiv-services/download?${query}`, { headers: { cookie } });
  assert.equal(response.headers.get("content-type"), "application/zip");
  return new Uint8Array(await response.arrayBuffer());
}

// The page's side as its native wrappers do it: html_to_pdf answers raw PDF bytes, save_download
// takes raw bytes and the name as Base64 UTF-8 in "x-file-name", and answers the path it used.
const PAGE_HELPERS = `
  const call = async (command, body, headers) => {
    const response = await fetch("ipc://localhost/" + command, { method: "POST", headers, body });
    if (!response.ok) throw new Error(command + ": " + (await response.text()));
    return response;
  };
  const encodeName = (name) => btoa(String.fromCharCode(...new TextEncoder().encode(name)));
  const save = async (bytes, name) => {
    const response = await call("save_download", bytes, { "Content-Type": "application/octet-stream", "x-file-name": encodeName(name) });
    const text = await response.text();
    return (response.headers.get("Content-Type") ?? "").startsWith("application/json") ? JSON.parse(text) : text;
  };
  const fromBase64 = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
`;

function inPage(body, args) {
  return session.executeAsync(
    `const done = arguments[arguments.length - 1];
     ${PAGE_HELPERS}
     (async () => { ${body} })().then((value) => done({ value }), (error) => done({ error: String(error) }));`,
    args,
  );
}

async function pageValue(body, ...args) {
  const result = await inPage(body, args);
  assert.equal(result.error, undefined, result.error);
  return result.value;
}

before(async () => {
  sim = await startPortalSimulator();
  invoice = sim.addInvoice(USER, { date: "05/03/2025", aliciUnvanAdSoyad: "ÖRNEK LTD. ŞTİ." });
  portal = await portalLogin(sim.url);
  home = mkdtempSync(join(tmpdir(), "korvane-e2e-documents-"));
  session = await startSession({ home, scriptTimeoutMs: 60_000 });
});

after(async () => {
  await session?.deleteSession();
  await sim?.close();
  if (home) rmSync(home, { recursive: true, force: true });
});

test("the e-Arşiv PDF of the portal's invoice view is one page of the document's size", async () => {
  const html = await dispatch(portal, "EARSIV_PORTAL_FATURA_GOSTER", "RG_BASITTASLAKLAR", {
    ettn: invoice.ettn,
    onayDurumu: invoice.onayDurumu,
  });
  assert.match(html, /id="qrvalue"/);
  const cases = [
    { html, height: 842, text: /e-Arşiv Fatura GIB2025/u },
    // 2000 CSS pixels tall: 2000 × 595/840 = 1416.67, so one page 1417 points high.
    { html: '<html><body style="margin:0"><div style="height:2000px">uzun</div></body></html>', height: 1417, text: /uzun/u },
  ];
  for (const [index, { html: page, height, text }] of cases.entries()) {
    const path = await pageValue(
      `const [html, name] = arguments;
       const pdf = new Uint8Array(await (await call("html_to_pdf", JSON.stringify({ html }), { "Content-Type": "application/json" })).arrayBuffer());
       return save(pdf, name);`,
      page,
      `e-Arsiv-Fatura-2025-03-05-Örnek-${index}.pdf`,
    );
    assert.equal(basename(path), `e-Arsiv-Fatura-2025-03-05-Örnek-${index}.pdf`);
    const info = execFileSync("pdfinfo", [path], { encoding: "utf8" });
    assert.match(info, /^Pages:\s+1$/mu);
    assert.match(info, new RegExp(`^Page size:\\s+595 x ${height} pts`, "mu"));
    assert.match(execFileSync("pdftotext", [path, "-"], { encoding: "utf8" }), text);
  }
});

test("the portal's ZIP is saved unchanged and stays a sound archive", async () => {
  const zip = await downloadZip(portal, invoice);
  const path = await pageValue(
    `const [zip, name] = arguments; return save(fromBase64(zip), name);`,
    Buffer.from(zip).toString("base64"),
    "e-Arsiv-Fatura-2025-03-05-Örnek.zip",
  );
  assert.deepEqual(new Uint8Array(readFileSync(path)), zip);
  assert.match(execFileSync("unzip", ["-t", path], { encoding: "utf8" }), /No errors detected/u);
});

test("two downloads of the same name at once give two files, the second a numbered copy", async () => {
  const name = "Fatura-2025-03-05-Acme-Örnek.pdf";
  const paths = await pageValue(
    `const [name] = arguments;
     const bytes = (text) => new TextEncoder().encode(text);
     return Promise.all([save(bytes("%PDF-1 first"), name), save(bytes("%PDF-1 second"), name)]);`,
    name,
  );
  assert.deepEqual(paths.map((path) => basename(path)).sort(), [name, "Fatura-2025-03-05-Acme-Örnek (2).pdf"].sort());
  const contents = paths.map((path) => readFileSync(path, "utf8")).sort();
  assert.deepEqual(contents, ["%PDF-1 first", "%PDF-1 second"]);
  for (const path of paths) assert.ok(existsSync(path));
});
