// A user's first day with the real program against the portal simulator, one step after the other
// from an empty home: the company and its portal account, a customer and a service, the invoice,
// then Ctrl+Q and a second start that finds everything again and no portal session left open.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { waitForFrame } from "./frame.mjs";
import {
  clickButton,
  clickXpath,
  labelled,
  open,
  pressIntoWindow,
  store,
  typeInto,
  waitFor,
  waitForText,
  step,
} from "./journey.mjs";
import { lookup } from "./keyring.mjs";
import { simulatorRun, startSimulatorSession } from "./sim.mjs";
import { processEnded } from "./webdriver.mjs";

const USER = "33333301";
const PASSWORD = "1";
const COMPANY = "Deniz Yazılım Ltd. Şti.";
const CUSTOMER = "Işık Yapı A.Ş.";
const SERVICE = "Yazılım danışmanlığı";

const vault = (session) => {
  const text = lookup(session, "vault");
  return text === null ? null : JSON.parse(text);
};

let session;
const run = simulatorRun("first-day", () => session);
const home = run.home;

async function signedRowListed() {
  await open(session, "/faturalar");
  await waitFor(
    () =>
      session.execute(
        `return [...document.querySelectorAll('[role=listbox][aria-label="Faturalar"] [role=option]')].some((row) =>
           row.textContent.includes(arguments[0]) && row.querySelector("[data-slot=badge]")?.textContent === "Onaylı")`,
        [CUSTOMER],
      ),
    "the signed row in the invoice list",
    30000,
  );
}

test("a user's first day: company, portal account, customer, service, invoice, quit and start again", { timeout: 420_000 }, async (t) => {
  let companyId;

  await step(t, "the first start on an empty home shows the invoice list of one empty company", async () => {
    session = await startSimulatorSession({ keyring: true, home });
    await waitForFrame(session);
    assert.equal(await session.execute("return location.pathname"), "/faturalar");
    assert.equal(await store(session, "store.entities.length"), 1);
    assert.equal(await store(session, "store.savedRecipients.length + store.savedItems.length"), 0);
    assert.equal(await store(session, "store.hasCredentials"), false);
    companyId = await store(session, "store.activeEntity.id");
  });

  await step(t, "the company gets its name and its portal account; the password goes into the keyring", async () => {
    await open(session, "/ayarlar");
    await typeInto(session, "#company-name", COMPANY);
    await typeInto(session, "#gib-username", USER);
    await typeInto(session, "#gib-password", PASSWORD);
    await clickButton(session, "Bağlantıyı test et");
    await waitForText(session, "GİB girişi çalışıyor.");
    // The first login offers the import; a new business has nothing to bring in.
    await waitForText(session, "Eski faturalarından müşteri ve hizmetlerini al");
    await clickButton(session, "Atla");
    await waitFor(() => vault(session)?.gibPasswords?.[companyId] === PASSWORD, "the password in the keyring");
    const stored = JSON.parse(await session.execute(`return localStorage.getItem("fatura-entities")`));
    const company = stored.find((entry) => entry.id === companyId);
    assert.equal(company.companyInfo.name, COMPANY);
    assert.equal(company.creds.username, USER);
    assert.equal("password" in company.creds, false, "the password stays out of local storage");
  });

  await step(t, "a customer is added on the customers screen", async () => {
    await open(session, "/musteriler");
    await clickButton(session, "Yeni müşteri");
    await typeInto(session, "#customer-title", CUSTOMER);
    await typeInto(session, "#customer-taxIDOrTRID", "1234567890");
    await typeInto(session, "#customer-taxOffice", "Kadıköy");
    await typeInto(session, "#customer-fullAddress", "Moda Cad. No: 1");
    await typeInto(session, "#customer-city", "İstanbul");
    await waitFor(
      () => store(session, `store.savedRecipients.some((c) => c.title === ${JSON.stringify(CUSTOMER)} && c.taxIDOrTRID === "1234567890")`),
      "the customer in the store",
    );
  });

  await step(t, "a service is added on the services screen", async () => {
    await open(session, "/hizmetler");
    await clickButton(session, "Yeni hizmet");
    await typeInto(session, await labelled(session, "Hizmet adı"), SERVICE);
    await typeInto(session, await labelled(session, "Birim fiyat"), "1.250,00");
    await waitFor(
      () => store(session, `store.savedItems.some((s) => s.name === ${JSON.stringify(SERVICE)} && s.unitPrice === 1250)`),
      "the service in the store",
    );
  });

  await step(t, "the invoice is written on the editor for the customer, with the service as its line", async () => {
    await open(session, "/musteriler");
    await clickButton(session, "Bu müşteriye fatura kes");
    await waitFor(async () => (await session.execute("return location.pathname")) === "/yeni", "the editor");
    await waitFor(
      () => session.execute(`return [...document.querySelectorAll("main input, main textarea")].some((f) => f.value === arguments[0])`, [CUSTOMER]),
      "the customer in the form",
    );
    await typeInto(session, 'main input[placeholder="Yazılım geliştirme hizmeti"]', SERVICE);
    await typeInto(session, 'main input[placeholder="0,00"]', "1.250,00");
  });

  await step(t, "the invoice is created and signed with the code of the SMS the portal sent", async () => {
    // The button's text goes on with its shortcut.
    await clickXpath(session, "//button[starts-with(normalize-space(.), 'Oluştur ve onayla')]", "Oluştur ve onayla");
    await waitFor(
      () => session.execute(`return [...document.querySelectorAll("[role=dialog] h2")].some((h) => h.textContent.trim() === "SMS ile onayla")`),
      "the SMS dialog",
      30000,
    );
    const cell = await session.waitForElement("[role=dialog] [data-slot=otp-input-cell]", 20000);
    await waitFor(() => run.sims.portal.lastSmsCode(USER), "the SMS", 20000);
    await session.click(cell);
    await session.command("POST", `/element/${cell}/value`, { text: run.sims.portal.lastSmsCode(USER) });
    await waitFor(async () => !(await session.execute("return document.querySelector('[role=dialog]') !== null")), "the dialog to close", 30000);
  });

  await step(t, "the invoice list shows the invoice Onaylı", signedRowListed);

  await step(t, "the portal PDF, the ZIP and the own PDF in both designs are saved into Downloads", async () => {
    const downloads = join(home, "Downloads");
    const files = () => (existsSync(downloads) ? readdirSync(downloads) : []);
    const saved = async (what, click) => {
      const before = files();
      await click();
      const file = await waitFor(() => files().find((name) => !before.includes(name) && !name.startsWith(".")), what, 60000);
      // The file is complete once its size holds still.
      let size = -1;
      await waitFor(() => {
        const now = statSync(join(downloads, file)).size;
        const still = now > 0 && now === size;
        size = now;
        return still;
      }, `${what} written`);
      return join(downloads, file);
    };
    const openRow = () =>
      clickXpath(session, `//*[@role='listbox'][@aria-label='Faturalar']//*[@role='option'][contains(., ${JSON.stringify(CUSTOMER)})]`, "the row");
    const fromMenu = (item) => async () => {
      await clickXpath(session, "//button[@aria-label='İndirme seçenekleri']", "the download menu");
      await clickXpath(session, `//*[@role='menuitem'][normalize-space(.)=${JSON.stringify(item)}]`, item);
    };
    const ownPdf = () => clickXpath(session, "//button[starts-with(normalize-space(.), 'Korvane PDF')]", "Korvane PDF");

    await openRow();
    const classic = await saved("the own PDF", ownPdf);
    const portalPdf = await saved("the e-Arşiv PDF", fromMenu("e-Arşiv PDF"));
    const zip = await saved("the ZIP", fromMenu("HTML/ZIP (GİB)"));
    await open(session, "/ayarlar");
    await clickXpath(session, "//*[@role='radio' and normalize-space(.)='Sade']", "the design Sade");
    await waitFor(() => store(session, `store.companyInfo.pdfStyle === "minimal"`), "the design stored");
    await signedRowListed();
    await openRow();
    const minimal = await saved("the own PDF in the other design", ownPdf);

    for (const pdf of [classic, portalPdf, minimal]) {
      const info = spawnSync("pdfinfo", [pdf], { encoding: "utf8" });
      assert.equal(info.status, 0, `${pdf}: ${info.stderr}`);
      const text = spawnSync("pdftotext", [pdf, "-"], { encoding: "utf8" }).stdout;
      assert.ok(text.toLocaleUpperCase("tr").includes("IŞIK YAPI"), `${pdf} does not name the customer`);
    }
    assert.notDeepEqual(readFileSync(classic), readFileSync(minimal), "both designs gave the same PDF");
    const test = spawnSync("unzip", ["-t", zip], { encoding: "utf8" });
    assert.equal(test.status, 0, `${zip}: ${test.stdout}${test.stderr}`);
  });

  await step(t, "Ctrl+Q ends the program and leaves no portal session open", async () => {
    const pid = session.browserPid();
    pressIntoWindow(session, "ctrl+q");
    assert.ok(await processEnded(pid, 10000), "Korvane still runs after Ctrl+Q");
    assert.deepEqual(run.sims.portal.openSessions(USER), [], "a portal session was left open");
    await session.deleteSession();
  });

  await step(t, "the next start finds the company, its account, the customer, the service and the invoice", async () => {
    session = await startSimulatorSession({ keyring: true, home });
    await waitForFrame(session);
    assert.equal(await store(session, "store.entities.length"), 1);
    assert.equal(await store(session, "store.activeEntity.id"), companyId);
    assert.equal(await store(session, "store.activeEntity.creds.username"), USER);
    assert.equal(await store(session, "store.hasCredentials"), true, "the password came back from the keyring");
    await open(session, "/ayarlar");
    await waitFor(async () => (await session.execute(`return document.querySelector("#company-name")?.value`)) === COMPANY, "the company's name");
    await open(session, "/musteriler");
    await waitForText(session, CUSTOMER);
    await open(session, "/hizmetler");
    await waitForText(session, SERVICE);
    await signedRowListed();
  });
});
