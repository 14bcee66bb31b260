// Faults on the road, one step after the other in the real program against the portal simulator:
// the portal in maintenance, busy, not answering at all, and with a session open elsewhere each
// reach the user in the catalogue's words, in the connection test and while creating an invoice,
// where none of them leaves a draft on the portal or takes what was typed from the form; then the
// web process dies mid-session, the page comes back and nothing stored is lost.
import assert from "node:assert/strict";
import { test } from "node:test";
import { waitForFrame } from "./frame.mjs";
import { bodyText, clickButton, clickXpath, open, pressIntoWindow, store, typeInto, waitFor, waitForText, step } from "./journey.mjs";
import { lookup } from "./keyring.mjs";
import { simulatorRun, startSimulatorSession } from "./sim.mjs";
import { processEnded } from "./webdriver.mjs";

const USER = "33333301";
const CUSTOMER = "Işık Yapı A.Ş.";
const MAINTENANCE = "GİB e-Arşiv portalı şu an bakımda. Biraz sonra tekrar dene.";
const BUSY = "GİB şu an yoğun. Birkaç dakika bekleyip tekrar dene.";
const LOCKED = "GİB’de açık bir oturumun var. Oturumu kapatıp tekrar dene.";
const UNREACHABLE = "GİB’e ulaşılamadı. İnternet bağlantını kontrol et ya da biraz sonra tekrar dene.";
const WORKS = "GİB girişi çalışıyor.";

let session;
const run = simulatorRun("faults", () => session);
const home = run.home;

// The connection test's answer: the text of its result row once it is no longer testing.
async function connectionTest(expected, timeoutMs = 20000) {
  const before = run.sims.portal.state.requests.length;
  await clickButton(session, "Bağlantıyı test et");
  await waitFor(() => run.sims.portal.state.requests.length > before, "the login at the portal");
  await waitForText(session, expected, timeoutMs);
}

// Why the alert holding the text is not read whole: an ancestor that clips it or cuts it with an
// ellipsis, or its own box too narrow; null when every line of it is in view.
const cutText = (text) =>
  session.execute(
    `const alert = [...document.querySelectorAll("main [role=alert]")].find((el) => el.textContent.includes(arguments[0]));
     if (!alert) return "no alert with the text";
     const range = document.createRange();
     range.selectNodeContents(alert);
     const box = range.getBoundingClientRect();
     for (let el = alert; el && el !== document.body; el = el.parentElement) {
       const style = getComputedStyle(el);
       if (style.overflowX === "visible" && style.textOverflow !== "ellipsis") continue;
       const r = el.getBoundingClientRect();
       if (box.left < r.left - 0.5 || box.right > r.right + 0.5 || box.bottom > r.bottom + 0.5) return "cut by " + el.outerHTML.slice(0, 80);
     }
     return alert.scrollWidth > alert.clientWidth + 1 ? "wider than its box" : null;`,
    [text],
  );

test("faults on the road: maintenance, a busy portal, no answer, a session open elsewhere, and a dead web process", { timeout: 420_000 }, async (t) => {
  let companyId;
  let stored;
  await step(t, "the user enters the portal account and a customer", async () => {
    session = await startSimulatorSession({ keyring: true, home });
    await waitForFrame(session);
    await open(session, "/musteriler");
    await clickButton(session, "Yeni müşteri");
    await typeInto(session, "#customer-title", CUSTOMER);
    await typeInto(session, "#customer-taxIDOrTRID", "1234567890");
    await typeInto(session, "#customer-taxOffice", "Kadıköy");
    await typeInto(session, "#customer-fullAddress", "Moda Cad. No: 1");
    await typeInto(session, "#customer-city", "İstanbul");
    await open(session, "/ayarlar");
    await typeInto(session, "#gib-username", USER);
    await typeInto(session, "#gib-password", "1");
    await waitFor(() => store(session, "store.hasCredentials"), "the account in the store");
    companyId = await store(session, "store.activeEntity.id");
  });

  await step(t, "the portal in maintenance", async () => {
    run.sims.portal.state.maintenance = true;
    try {
      await connectionTest(MAINTENANCE);
    } finally {
      run.sims.portal.state.maintenance = false;
    }
    assert.deepEqual(run.sims.portal.openSessions(USER), []);
  });

  await step(t, "the portal too busy to answer", async () => {
    run.sims.portal.state.rateLimit = { max: 0, windowMs: 60_000 };
    try {
      await connectionTest(BUSY);
    } finally {
      run.sims.portal.state.rateLimit = undefined;
    }
    assert.deepEqual(run.sims.portal.openSessions(USER), []);
  });

  await step(t, "a portal that never answers", async () => {
    run.sims.portal.inject({ path: "login", cmd: "anologin", kind: "hang", times: 1 });
    // The transfer gives up after a minute without a byte.
    await connectionTest(UNREACHABLE, 120_000);
    assert.ok(!(await bodyText(session)).includes(WORKS));
  });

  await step(t, "a session left open in a browser locks the account until it is closed", async () => {
    run.sims.portal.state.sessions.set("browser", { userid: USER, cookie: "browser", open: true });
    await connectionTest(LOCKED);
    assert.ok(!(await bodyText(session)).includes(WORKS));
    assert.equal(await cutText(LOCKED), null, "the message is not shown whole");
    // The message's own way out: the session is closed and the test runs again, which the portal
    // accepts only once the other session is gone.
    await clickButton(session, "Oturumu kapat ve tekrar dene");
    await waitForText(session, WORKS);
    assert.ok(![...run.sims.portal.state.sessions.values()].some((s) => s.cookie === "browser" && s.open), "the browser's session is still open");
    // The first login offers the import; nothing to bring in here.
    await waitForText(session, "Eski faturalarından müşteri ve hizmetlerini al");
    await clickButton(session, "Atla");
  });

  const drafts = () => run.sims.portal.state.invoices.filter((invoice) => invoice.userid === USER).length;
  const typed = [CUSTOMER, "Danışmanlık", "1.000,00"];
  const formValues = () => session.execute(`return [...document.querySelectorAll("main input")].map((f) => f.value)`);
  // One press of "Taslak oluştur" that fails: the catalogue's words, no draft on the portal, and
  // the form still as the user typed it.
  const attempt = async (expected, timeoutMs) => {
    const before = run.sims.portal.state.requests.length;
    // The button's text goes on with its shortcut.
    await clickXpath(session, "//button[starts-with(normalize-space(.), 'Taslak oluştur')]", "Taslak oluştur");
    await waitFor(() => run.sims.portal.state.requests.length > before, "a request to the portal");
    await waitForText(session, expected, timeoutMs);
    assert.equal(drafts(), 0, "a draft was made");
    const values = await formValues();
    for (const value of typed) assert.ok(values.includes(value), `the form lost ${value}: ${JSON.stringify(values)}`);
  };

  await step(t, "maintenance and a busy portal while creating an invoice give the same words and leave no draft", async () => {
    await open(session, "/musteriler");
    await clickButton(session, "Bu müşteriye fatura kes");
    await waitFor(
      () => session.execute(`return [...document.querySelectorAll("main input")].some((f) => f.value === arguments[0])`, [CUSTOMER]),
      "the customer in the form",
    );
    await typeInto(session, 'main input[placeholder="Yazılım geliştirme hizmeti"]', "Danışmanlık");
    await typeInto(session, 'main input[placeholder="0,00"]', "1.000,00");
    run.sims.portal.state.maintenance = true;
    try {
      await attempt(MAINTENANCE);
    } finally {
      run.sims.portal.state.maintenance = false;
    }
    run.sims.portal.state.rateLimit = { max: 0, windowMs: 60_000 };
    try {
      await attempt(BUSY);
    } finally {
      run.sims.portal.state.rateLimit = undefined;
    }
  });

  await step(t, "a create the portal never answers gives up with the catalogue's words and leaves no draft", async () => {
    const creates = () => run.sims.portal.state.requests.filter((r) => r.name === "EARSIV_PORTAL_FATURA_OLUSTUR").length;
    const before = creates();
    // Aimed at the create itself: the first dispatch after a login reads the user's identity, which
    // the login does without, so a hang there only delays a create that then succeeds.
    run.sims.portal.inject({ path: "dispatch", cmd: "EARSIV_PORTAL_FATURA_OLUSTUR", kind: "hang", times: 1 });
    // The transfer gives up after a minute without a byte.
    await attempt(UNREACHABLE, 120_000);
    assert.equal(creates(), before + 1, "the create was sent more than once");
    assert.equal(run.sims.portal.state.faults.length, 0, "the hang was not used up by the create");
    // The session of the failed create is ended, not left open on the portal.
    await waitFor(() => run.sims.portal.openSessions(USER).length === 0, "the session of the hung create logged out");
  });

  await step(t, "a session open in a browser refuses the create's login; closing it from the message frees the account", async () => {
    run.sims.portal.state.sessions.set("browser", { userid: USER, cookie: "browser", open: true });
    await attempt(LOCKED);
    await clickButton(session, "Oturumu kapat");
    await waitFor(() => run.sims.portal.openSessions(USER).length === 0, "the open session closed");
    await waitForText(session, "Oturum kapatıldı");
    assert.equal(drafts(), 0);
  });

  await step(t, "after the faults the connection works again", async () => {
    await open(session, "/ayarlar");
    await connectionTest(WORKS);
  });

  await step(t, "the web process dies mid-session: the page loads again and ends the session the dead page held", async () => {
    await waitFor(() => JSON.parse(lookup(session, "vault") ?? "{}").gibSessions?.[USER], "the lingering session in the keyring");
    assert.equal(run.sims.portal.openSessions(USER).length, 1, "the connection test's session lingers");
    stored = await session.execute(`return localStorage.getItem("fatura-entities")`);
    const web = session.programProcesses().filter((p) => p.name.startsWith("WebKitWebProces"));
    assert.ok(web.length > 0, "no web process");
    for (const { pid } of web) process.kill(pid, "SIGKILL");
    await Promise.all(web.map(({ pid }) => processEnded(pid, 5000)));
    // The driver gives up a page that crashed; the program does not: a new web process loads the
    // page, whose start logs out the session the dead page left open.
    await waitFor(
      () => session.programProcesses().some((p) => p.name.startsWith("WebKitWebProces") && !web.some((w) => w.pid === p.pid)),
      "a new web process",
    );
    await waitFor(() => run.sims.portal.openSessions(USER).length === 0, "the dead page's session logged out", 30000);
  });

  await step(t, "Ctrl+Q, and the next start has everything that was stored", async () => {
    const pid = session.browserPid();
    pressIntoWindow(session, "ctrl+q");
    assert.ok(await processEnded(pid, 10000), "Korvane still runs after Ctrl+Q");
    await session.deleteSession();
    session = await startSimulatorSession({ keyring: true, home });
    await waitForFrame(session);
    assert.deepEqual(JSON.parse(await session.execute(`return localStorage.getItem("fatura-entities")`)), JSON.parse(stored));
    assert.equal(await store(session, "store.activeEntity.id"), companyId);
    assert.equal(await store(session, "store.hasCredentials"), true, "the password is in the keyring");
    await open(session, "/musteriler");
    await waitForText(session, CUSTOMER);
  });
});
