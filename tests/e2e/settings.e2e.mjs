// The settings, customers and services screens of the real program against the portal simulator:
// a new company gets its portal account, the connection test proves the password each time (also
// while a good session still lingers), the import brings customers and services in from signed
// invoices, and they are still on their screens after the program starts again.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { crc32, deflateSync } from "node:zlib";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { screenshotOnFailure, signedInvoiceOf, startSimulatorSession, startSimulators } from "./sim.mjs";

const USER = "33333301";
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function waitFor(read, what, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await read();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

const xpathText = (tag, text) => `//${tag}[normalize-space(.)=${JSON.stringify(text)}]`;
const bodyText = (session) => session.execute("return document.body.innerText");
const waitForText = (session, text, timeoutMs) =>
  waitFor(async () => (await bodyText(session)).includes(text), JSON.stringify(text), timeoutMs);

async function clickButton(session, text) {
  const button = await waitFor(
    () => session.findElement(xpathText("button", text), "xpath").catch(() => null),
    `the button ${text}`,
  );
  await session.click(button);
}

// Sets an input's value the way typing does, so React sees the change.
async function typeInto(session, selector, value) {
  await waitFor(() => session.execute("const el = document.querySelector(arguments[0]); return !!el && !el.disabled", [selector]), selector);
  await session.execute(
    `const [selector, value] = arguments;
     const input = document.querySelector(selector);
     input.focus();
     const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
     setter.call(input, value);
     input.dispatchEvent(new Event("input", { bubbles: true }));
     input.blur();`,
    [selector, value],
  );
}

async function open(session, path) {
  const link = await session.waitForElement(`a[data-slot=sidebar-menu-button][href$='${path}']`, 20000);
  await session.click(link);
}

function daysAgo(days) {
  const date = new Date(Date.now() - days * 86_400_000);
  const two = (n) => String(n).padStart(2, "0");
  return `${two(date.getDate())}/${two(date.getMonth() + 1)}/${date.getFullYear()}`;
}

function signedInvoice(sims, days, vkn, title, line, price) {
  sims.portal.addInvoice(USER, signedInvoiceOf({ date: daysAgo(days), title, taxID: vkn, line, price, detail: { ulke: "Türkiye" } }));
}

// A plain grey PNG of the given size.
function png(width, height) {
  const chunk = (type, data) => {
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    out.write(type, 4, "latin1");
    data.copy(out, 8);
    out.writeUInt32BE(crc32(Buffer.concat([Buffer.from(type, "latin1"), data])), 8 + data.length);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const row = Buffer.alloc(1 + width * 3, 0x80);
  row[0] = 0;
  const pixels = deflateSync(Buffer.concat(Array.from({ length: height }, () => row)));
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  return Buffer.concat([signature, chunk("IHDR", header), chunk("IDAT", pixels), chunk("IEND", Buffer.alloc(0))]);
}

let sims;
let session;
const home = mkdtempSync(join(tmpdir(), "korvane-e2e-settings-"));
before(async () => {
  sims = await startSimulators();
  signedInvoice(sims, 10, "1234567890", "ACME DANIŞMANLIK A.Ş.", "Yazılım geliştirme", 1500);
  signedInvoice(sims, 20, "9876543210", "BETA LOJİSTİK LTD.", "Danışmanlık", 800);
});
after(async () => {
  await session?.deleteSession();
  await sims?.close();
  rmSync(home, { recursive: true, force: true });
});
screenshotOnFailure(() => session);

test("a company's portal account, its connection test and the import survive a restart", { timeout: 240_000 }, async (t) => {
  session = await startSimulatorSession({ keyring: true, home });
  await session.waitForElement("a[data-slot=sidebar-menu-button][href$='/ayarlar']", 20000);
  await open(session, "/ayarlar");
  await clickButton(session, "Yeni şirket");
  await waitForText(session, "Şirket 2");
  await typeInto(session, "#gib-username", USER);
  await typeInto(session, "#gib-password", "1");

  await clickButton(session, "Bağlantıyı test et");
  await waitForText(session, "GİB girişi çalışıyor.");

  // The first login of the company offers the import.
  await waitForText(session, "Eski faturalarından müşteri ve hizmetlerini al");
  await session.click(await session.findElement("//*[@role='radio' and normalize-space(.)='3 ay']", "xpath"));
  await clickButton(session, "Faturaları tara");
  await waitForText(session, "Kaydedilecekleri seç", 120_000);
  await waitForText(session, "ACME DANIŞMANLIK A.Ş.");
  await clickButton(session, "Seçilenleri ekle (4)");
  await waitForText(session, "2 müşteri ve 2 hizmet eklendi.");
  await clickButton(session, "Tamam");

  // The scan's session still lingers: a wrong password must fail all the same.
  const loginsBefore = sims.portal.state.requests.filter((r) => r.name === "anologin").length;
  await typeInto(session, "#gib-password", "yanlış");
  await clickButton(session, "Bağlantıyı test et");
  await waitForText(session, "GİB kullanıcı kodunu ya da şifreyi kabul etmedi.");
  const logins = sims.portal.state.requests.filter((r) => r.name === "anologin").slice(loginsBefore);
  assert.ok(logins.some((r) => r.body.includes(`sifre=${encodeURIComponent("yanlış")}`)), "the test logged in with the new password");
  await typeInto(session, "#gib-password", "1");
  await clickButton(session, "Bağlantıyı test et");
  await waitForText(session, "GİB girişi çalışıyor.");

  const logoFile = join(home, "logo.png");
  writeFileSync(logoFile, png(2000, 1000));
  const fileInput = await session.findElement("input[type=file]");

  // With the web view's storage filled up to the last character by another key (the caches the
  // program gives up for room are gone first), the logo does not fit: it is refused when chosen.
  const entitiesBefore = await session.execute(`return localStorage.getItem("fatura-entities")`);
  await session.execute(
    `for (const key of Object.keys(localStorage)) if (key.startsWith("korvane-invoice-weeks:") || key === "korvane-mcp-activity") localStorage.removeItem(key);
     let low = 0, high = 1 << 24;
     while (high - low > 1) {
       const mid = Math.floor((low + high) / 2);
       try { localStorage.setItem("e2e-filler", "x".repeat(mid)); low = mid; } catch { high = mid; }
     }
     localStorage.setItem("e2e-filler", "x".repeat(low));`,
  );
  await session.command("POST", `/element/${fileInput}/value`, { text: logoFile });
  await waitForText(
    session,
    "Logo kaydedilemedi: Korvane’ye ayrılan yer bu logoya yetmiyor. Daha küçük ya da daha sade bir logo seç ya da başka bir şirketin logosunu kaldır.",
  );
  assert.equal(await session.execute(`return document.querySelector('img[alt="Firma logosu"]')`), null);
  assert.equal(await session.execute(`return localStorage.getItem("fatura-entities")`), entitiesBefore);
  assert.doesNotMatch(await bodyText(session), /Şirket bilgileri bu bilgisayara kaydedilemedi/);
  await session.execute(`localStorage.removeItem("e2e-filler")`);

  // A large logo is drawn down to 800 pixels on its longer side in the web view itself.
  await session.command("POST", `/element/${fileInput}/value`, { text: logoFile });
  const size = await waitFor(
    () => session.execute("const img = document.querySelector('img[alt=\"Firma logosu\"]'); return img && img.naturalWidth ? [img.naturalWidth, img.naturalHeight, img.src.slice(0, 22)] : null"),
    "the logo",
  );
  assert.deepEqual(size, [800, 400, "data:image/png;base64,"]);

  await session.deleteSession();
  session = await startSimulatorSession({ keyring: true, home });
  await open(session, "/musteriler");
  await waitForText(session, "ACME DANIŞMANLIK A.Ş.");
  await waitForText(session, "BETA LOJİSTİK LTD.");
  await open(session, "/hizmetler");
  await waitForText(session, "Yazılım geliştirme");
  await waitForText(session, "Danışmanlık");
});
