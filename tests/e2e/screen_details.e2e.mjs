// What a keyboard or mouse user meets on the screens of the real program against the portal
// simulator: the palette's own keys, where the focus goes after a control acted, screens that keep
// their scrolling to their panes, popovers that hold their content, the start view's rows, the
// invoice types as words, and axe-core's serious findings on the main screens.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { after, before, beforeEach, test } from "node:test";
import { sleep, waitFor, waitForFrame } from "./frame.mjs";
import { clickXpath } from "./journey.mjs";
import { decodePng } from "./png.mjs";
import { artifactsDir, screenshotOnFailure, signedInvoiceOf, startSimulatorSession, startSimulators } from "./sim.mjs";

const USER = "33333301";
const CTRL = "\uE009";
const SHIFT = "\uE008";
const TAB = "\uE004";
const ENTER = "\uE007";
const ESCAPE = "\uE00C";
const DOWN = "\uE015";
const LONG_NAME = "ÇOK UZUN UNVANLI MÜHENDİSLİK DANIŞMANLIK İNŞAAT TURİZM SANAYİ VE TİCARET LİMİTED ŞİRKETİ";

const pad = (n) => String(n).padStart(2, "0");
const portalDate = (date) => `${pad(date.getDate())}/${pad(date.getMonth() + 1)}/${date.getFullYear()}`;
const today = new Date();

let sims;
let session;

function signedInvoice(date, title, price) {
  return sims.portal.addInvoice(USER, signedInvoiceOf({ date, title, price }));
}

const customers = Array.from({ length: 40 }, (_, i) => ({
  id: `c${i}`,
  taxIDOrTRID: String(1000000000 + i),
  taxOffice: "ŞİŞLİ",
  title: `MÜŞTERİ ${pad(i)} A.Ş.`,
  name: "",
  surname: "",
  fullAddress: "Büyükdere Cd. 1",
  country: "Türkiye",
  city: "İstanbul",
  district: "Şişli",
  ...(i === 0 ? { invoiceType: "TEVKIFAT" } : {}),
}));

// A program with the simulator's user signed in and 40 saved customers, its import offer already made.
async function startSession() {
  // axe-core takes a few seconds over a whole screen.
  const started = await startSimulatorSession({ keyring: true, scriptTimeoutMs: 60000 });
  await waitForFrame(started);
  const saved = await started.executeAsync(
    `const [user, customers, done] = arguments;
     const store = window.__korvaneStore();
     store.markImportOffered(store.activeEntity.id);
     store.setSavedRecipients(customers);
     store.setCredentials(store.activeEntity.id, { username: user, password: "1" })
       .then(() => window.__korvaneStore().flushCredentials()).then(() => done(true), (e) => done(String(e)));`,
    [USER, customers],
  );
  assert.equal(saved, true);
  return started;
}

before(async () => {
  sims = await startSimulators();
  signedInvoice(portalDate(today), LONG_NAME, 1500);
  signedInvoice(portalDate(today), "KISA AD LTD.", 250);
  session = await startSession();
});
after(async () => {
  await session?.deleteSession();
  await sims?.close();
});
screenshotOnFailure(() => session);

async function keys(...sequence) {
  await session.command("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions: sequence }] });
  await session.command("DELETE", "/actions");
}
const down = (value) => ({ type: "keyDown", value });
const up = (value) => ({ type: "keyUp", value });
const press = (key, ...modifiers) => keys(...modifiers.map(down), down(key), up(key), ...modifiers.reverse().map(up));

const pathname = () => session.execute("return location.pathname");
const waitForPath = (path) => waitFor(async () => (await pathname()) === path, `the path ${path}`);
const paletteOpen = () => session.execute(`return !!document.querySelector("[data-slot=command-dialog-content]")`);

// What holds the focus, as a person would name it: its accessible name or its text.
const focused = () =>
  session.execute(`const el = document.activeElement;
    if (!el || el === document.body) return "body";
    return (el.getAttribute("aria-label") || el.textContent || el.id || el.tagName).trim().replace(/\\s+/g, " ");`);

// Each test starts from a window of the default size with no popup open, whatever the last one left.
beforeEach(async () => {
  for (let i = 0; i < 4; i++) {
    const open = await session.execute(
      `return !!document.querySelector("[role=dialog], [role=alertdialog], [role=menu], [role=listbox][data-slot=select-content], [data-slot=popover-content]")`,
    );
    if (!open) break;
    await keys(down(ESCAPE), up(ESCAPE));
    await sleep(300);
  }
  await setWindowSize(1200, 800);
});

async function openSection(path) {
  const link = await session.waitForElement(`a[data-slot=sidebar-menu-button][href$='${path}']`, 20000);
  await session.click(link);
  await waitForPath(path);
}

async function setWindowSize(width, height) {
  // The page's size is what matters; the window adds nothing around it under Xvfb's bare display.
  await session.command("POST", "/window/rect", { width, height });
  await waitFor(
    () => session.execute("return innerWidth === arguments[0] && innerHeight === arguments[1]", [width, height]),
    `a page of ${width}×${height}`,
  );
}

test("Ctrl+K inside the palette closes it; Ctrl+N closes it and starts a blank invoice", async () => {
  await openSection("/musteriler");
  await press("k", CTRL);
  await waitFor(paletteOpen, "the palette");
  await press("k", CTRL);
  await waitFor(async () => !(await paletteOpen()), "the palette closed by Ctrl+K");

  await press("k", CTRL);
  await waitFor(paletteOpen, "the palette again");
  await keys(down("x"), up("x"));
  await press("n", CTRL);
  await waitFor(async () => !(await paletteOpen()), "the palette closed by Ctrl+N");
  await waitForPath("/yeni");
  // A new invoice begins where a blank one does: at the start view of the recent invoices.
  await waitFor(() => session.execute(`return document.body.innerText.includes("Geçen faturadan başla")`), "the start view");
});

const rectOf = (selector) =>
  session.execute(
    `const el = document.querySelector(arguments[0]); if (!el) return null;
     const r = el.getBoundingClientRect(); return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };`,
    [selector],
  );

test("the customers screen keeps its body still: the list pane scrolls to the last customer", async () => {
  for (const [width, height] of [
    [1200, 800],
    [710, 470],
  ]) {
    await setWindowSize(width, height);
    await openSection("/musteriler");
    // The row chosen last time, else the first: the one in view.
    await session.waitForElement("[role=option]", 10000);
    const chosen = await session.findElement("[role=option][aria-selected=true]").catch(() => null);
    await session.click(chosen ?? (await session.findElement("[role=option]")));
    for (let i = 0; i < customers.length; i++) await keys(down("\uE013"), up("\uE013"));
    for (let i = 0; i < customers.length; i++) await keys(down(DOWN), up(DOWN));
    await waitFor(
      () => session.execute(`return document.querySelector("[role=option][aria-selected=true]")?.textContent.includes("MÜŞTERİ 39")`),
      "the last customer chosen",
    );
    // A row brought into view must move the list pane only, not the screen around it.
    const state = await session.execute(`const body = document.querySelector("main [data-slot=screen-body]");
      const chosen = document.querySelector("[role=option][aria-selected=true]");
      const row = chosen.getBoundingClientRect();
      // Not under the key hints: the row's own bottom edge takes the pointer.
      const uncovered = document.elementFromPoint(row.left + 12, row.bottom - 3)?.closest("[role=option]") === chosen;
      const header = document.querySelector("main [data-slot=screen-header]").getBoundingClientRect();
      return { body: body.scrollTop, main: document.querySelector("main").scrollTop, header: header.top, rowTop: row.top, rowBottom: row.bottom, height: innerHeight, uncovered };`);
    assert.equal(state.body, 0, `${width}×${height}: the body scrolled`);
    assert.equal(state.main, 0, `${width}×${height}: the screen scrolled`);
    assert.ok(state.header >= 0, `${width}×${height}: the header went up to ${state.header}`);
    assert.ok(state.rowTop >= 0 && state.rowBottom <= state.height, `${width}×${height}: the chosen row is out of the window (${state.rowTop}–${state.rowBottom})`);
    assert.ok(state.uncovered, `${width}×${height}: the chosen row is under the key hints`);
  }
  await setWindowSize(1200, 800);
});

test("the custom range popover holds its fields, calendar and buttons inside its box", async () => {
  for (const [width, height] of [
    [1200, 800],
    [710, 470],
  ]) {
    await setWindowSize(width, height);
    await openSection("/faturalar");
    await clickXpath(session, `//button[starts-with(@aria-label, "Tarih aralığı:")]`, "the period menu");
    await clickXpath(session, `//*[@role="menuitemradio"][starts-with(normalize-space(.), "Özel")]`, "Özel");
    await session.waitForElement("[data-slot=popover-content] form", 10000);
    await sleep(300);
    const box = await session.execute(`const pop = document.querySelector("[data-slot=popover-content]");
      const r = pop.getBoundingClientRect();
      const apply = [...pop.querySelectorAll("button")].find((b) => b.textContent.trim() === "Uygula").getBoundingClientRect();
      return { overflow: pop.scrollWidth - pop.clientWidth, left: r.left, right: r.right, applyRight: apply.right, width: innerWidth };`);
    assert.ok(box.overflow <= 0, `${width}×${height}: the content is ${box.overflow} px wider than its box`);
    assert.ok(box.applyRight <= box.right, `${width}×${height}: "Uygula" ends at ${box.applyRight}, the box at ${box.right}`);
    assert.ok(box.left >= 0 && box.right <= box.width, `${width}×${height}: the popover leaves the window (${box.left}–${box.right})`);
    await keys(down(ESCAPE), up(ESCAPE));
    await waitFor(async () => !(await session.execute(`return !!document.querySelector("[data-slot=popover-content]")`)), "the popover closed");
  }
  await setWindowSize(1200, 800);
});

// A fresh start: the form reset (what Ctrl+N does) shows the start view of the recent invoices.
async function openStartView() {
  await press("n", CTRL);
  await waitForPath("/yeni");
  await session.waitForElement(`ul[aria-label="Son faturalar"] button`, 20000);
}

test("the start view's rows show their amount, two lines apart, and a long name stops before Tekrar kes", async () => {
  for (const [width, height] of [
    [1200, 800],
    [710, 470],
  ]) {
    await setWindowSize(width, height);
    await openStartView();
    const rows = await waitFor(
      () =>
        session.execute(`const rows = [...document.querySelectorAll('ul[aria-label="Son faturalar"] button')].map((button) => {
          const [lines, side] = button.children;
          const [name, meta] = lines.children;
          const hint = [...side.querySelectorAll("span")].find((s) => s.textContent.trim() === "Tekrar kes");
          const box = (el) => { const r = el.getBoundingClientRect(); return { left: r.left, right: r.right, top: r.top, bottom: r.bottom }; };
          // The text's own extent: a cut name ends where its box ends.
          const range = document.createRange(); range.selectNodeContents(name);
          const text = [...range.getClientRects()].reduce((right, r) => Math.max(right, r.right), 0);
          return { label: name.textContent.trim(), side: side.innerText, name: box(name), meta: box(meta), nameText: Math.min(text, box(name).right), hint: box(hint), button: box(button) };
        });
        return rows.every((row) => /\\d,\\d\\d/.test(row.side)) ? rows : null;`),
      "the amounts of the recent invoices",
    );
    assert.equal(rows.length, 2);
    const amounts = Object.fromEntries(rows.map((row) => [row.label.includes("KISA") ? "short" : "long", row.side]));
    assert.match(amounts.long, /1\.800,00/u, `${width}: ${amounts.long}`);
    assert.match(amounts.short, /300,00/u, `${width}: ${amounts.short}`);
    for (const row of rows) {
      assert.ok(row.meta.top - row.name.bottom >= 2, `${width}: the two lines of ${row.label} touch (${row.name.bottom} / ${row.meta.top})`);
      assert.ok(row.nameText <= row.hint.left - 8, `${width}: ${row.label} runs into "Tekrar kes" (${row.nameText} / ${row.hint.left})`);
      assert.ok(row.hint.right <= row.button.right, `${width}: "Tekrar kes" leaves its row`);
      assert.ok(row.button.right <= width, `${width}: the row ends at ${row.button.right}, past the window`);
    }
  }
  await setWindowSize(1200, 800);
});

test("invoice types read as words in the editor's chips, its other types and a customer's notice", async () => {
  await openStartView();
  await clickXpath(session, `//button[normalize-space(.)="Boş fatura"]`, "Boş fatura");
  const chips = await waitFor(
    () => session.execute(`const group = document.getElementById("invoiceSettings.invoiceType");
      return group ? [...group.querySelectorAll("[role=radio]")].map((chip) => chip.textContent.trim()) : null;`),
    "the invoice type chips",
  );
  assert.deepEqual(chips, ["Satış", "İstisna"]);
  await clickXpath(session, `//button[starts-with(normalize-space(.), "Diğer tipler")]`, "Diğer tipler");
  const others = await waitFor(
    () => session.execute(`const items = [...document.querySelectorAll("[role=menuitem]")].map((item) => item.textContent.trim()); return items.length ? items : null;`),
    "the other types",
  );
  assert.ok(others.includes("Tevkifat") && others.includes("Genel iade"), others.join(", "));
  await keys(down(ESCAPE), up(ESCAPE));

  await openSection("/musteriler");
  const first = await session.waitForElement("[role=option]", 10000);
  await session.click(first);
  await waitFor(
    () => session.execute(`return document.body.innerText.includes("Kayıtlı tip Tevkifat: Korvane bu tipi desteklemiyor.")`),
    "the notice of the stored type",
  );
});

// axe-core, from the project's own dev dependencies, run inside the real page.
const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

async function seriousViolations(what) {
  // The page's policy forbids eval: axe's source goes in as the script itself, which WebDriver runs
  // in the page outside that policy.
  const found = await session.executeAsync(
    `${axeSource}
     ;const done = arguments[arguments.length - 1];
     // axe lower-cases a capital İ to "i" and a combining dot and then splits the word there, so a
     // visible "İndir" never matches the name "PDF’i indir". Under Turkish case rules it does: such a
     // node meets the rule.
     const turkishCaseOnly = (node) => {
       const element = document.querySelector(node.target.join(" "));
       const name = element?.getAttribute("aria-label")?.toLocaleLowerCase("tr-TR");
       const visible = element?.innerText.trim().toLocaleLowerCase("tr-TR");
       return !!name && !!visible && /İ/u.test(element.innerText) && name.includes(visible);
     };
     // A popup still fading in is drawn in blended colours, which axe reads as low contrast: let the
     // page's finite animations end first (bounded, for one that never settles).
     const settled = Promise.race([
       Promise.all(document.getAnimations()
         .filter((a) => a.effect?.getComputedTiming().iterations !== Infinity)
         .map((a) => a.finished.catch(() => {}))),
       new Promise((resolve) => setTimeout(resolve, 2000)),
     ]);
     settled.then(() => window.axe.run(document, { resultTypes: ["violations"] })).then(
       (result) => done(result.violations
         .filter((v) => v.impact === "critical" || v.impact === "serious")
         .map((v) => ({ ...v, nodes: v.nodes.filter((n) => !(v.id === "label-content-name-mismatch" && turkishCaseOnly(n))) }))
         .filter((v) => v.nodes.length > 0)
         .map((v) => v.id + " (" + v.impact + "): " + v.nodes.slice(0, 3).map((n) => n.target.join(" ")).join(" | "))),
       (error) => done(["axe failed: " + error]));`,
  );
  return found.map((line) => `${what}: ${line}`);
}

test("axe-core finds nothing critical or serious on the main screens, the palette and the import dialog", async () => {
  const found = [];
  const states = [
    ["the invoice list with an invoice open", async () => {
      await openSection("/faturalar");
      const row = await session.waitForElement("[role=option]", 20000);
      await session.click(row);
      await waitFor(async () => (await pathname()).startsWith("/faturalar/"), "the invoice detail");
      await sleep(500);
    }],
    ["the start view", openStartView],
    ["the editor", async () => {
      await clickXpath(session, `//button[normalize-space(.)="Boş fatura"]`, "Boş fatura");
      await session.waitForElement(`[id="recipient.title"]`, 15000);
    }],
    ["the customers screen", async () => {
      await openSection("/musteriler");
      await session.click(await session.waitForElement("[role=option]", 10000));
    }],
    ["the services screen", () => openSection("/hizmetler")],
    ["the settings screen", () => openSection("/ayarlar")],
    ["the MCP screen", () => openSection("/mcp")],
    ["the palette", async () => {
      await press("k", CTRL);
      await waitFor(paletteOpen, "the palette");
    }],
    ["the import dialog", async () => {
      await keys(..."içe aktar".split("").flatMap((c) => [down(c), up(c)]));
      await keys(down(ENTER), up(ENTER));
      await clickXpath(session, `//*[@role="dialog"]//*[normalize-space(.)="3 ay"]`, "3 ay");
      await clickXpath(session, `//*[@role="dialog"]//button[normalize-space(.)="Faturaları tara"]`, "Faturaları tara");
      await session.waitForElement("[role=dialog] [role=checkbox]", 30000);
    }],
  ];
  for (const [what, reach] of states) {
    await reach();
    found.push(...(await seriousViolations(what)));
  }
  await keys(down(ESCAPE), up(ESCAPE));
  assert.deepEqual(found, []);
});

test("the focus stays with the control that acted, or comes back to it, and never falls to the page body", async (t) => {
  await t.test("a dialog opened from a toast's button, gone with the toast, gives the focus back to the list", async () => {
    const dialogOpen = () => session.execute(`return !!document.querySelector("[role=dialog]")`);
    // A finished scan whose dialog was closed offers its results in a toast with "Seç".
    const offer = () => session.execute(`return [...document.querySelectorAll("button")].some((b) => b.textContent.trim() === "Seç")`);
    if (!(await offer())) {
      await press("k", CTRL);
      await waitFor(paletteOpen, "the palette");
      await keys(..."içe aktar".split("").flatMap((c) => [down(c), up(c)]), down(ENTER), up(ENTER));
      await session.waitForElement("[role=dialog]", 10000);
      if (await session.execute(`return document.querySelector("[role=dialog]").innerText.includes("Faturaları tara")`)) {
        await clickXpath(session, `//*[@role="dialog"]//*[normalize-space(.)="3 ay"]`, "3 ay");
        await clickXpath(session, `//*[@role="dialog"]//button[normalize-space(.)="Faturaları tara"]`, "Faturaları tara");
      }
      await session.waitForElement("[role=dialog] [role=checkbox]", 30000);
      await keys(down(ESCAPE), up(ESCAPE));
      await waitFor(async () => !(await dialogOpen()), "the dialog closed");
    }
    await openSection("/musteriler");
    await session.click(await session.waitForElement("[role=listbox]", 10000));
    const before = await focused();
    await clickXpath(session, `//button[normalize-space(.)="Seç"]`, "the toast's Seç", 30000);
    await session.waitForElement("[role=dialog] [role=checkbox]", 10000);
    await keys(down(ESCAPE), up(ESCAPE));
    await waitFor(async () => !(await dialogOpen()), "the dialog closed");
    await waitFor(async () => (await focused()) === before, `the focus back on ${before} (now ${await focused()})`, 3000);
  });

  await t.test("Enter on the first invoice opened since the start leaves the focus in the list", async () => {
    // A fresh page, whose invoice detail has not been loaded yet.
    await session.command("POST", "/url", { url: "korvane://localhost/faturalar" });
    await waitForFrame(session);
    await session.waitForElement("[role=option]", 20000);
    await session.click(await session.findElement("[role=listbox]"));
    await keys(down(DOWN), up(DOWN), down(ENTER), up(ENTER));
    await waitFor(async () => (await pathname()).startsWith("/faturalar/"), "the invoice opened");
    await sleep(500);
    assert.equal(await session.execute(`return document.activeElement?.getAttribute("role")`), "listbox", await focused());
  });

  await t.test("Tab out of a bad IBAN goes on to the next field", async () => {
    await openSection("/ayarlar");
    await session.click(await session.waitForElement("[id=company-iban]", 10000));
    // A known bank's code with check digits that do not hold.
    await keys(..."TR000006200000000006295000".split("").flatMap((c) => [down(c), up(c)]));
    await keys(down(TAB), up(TAB));
    await sleep(300);
    assert.notEqual(await focused(), "body");
    assert.equal(await session.execute(`return document.activeElement.closest("[data-slot=settings-row]") != null || document.activeElement.tagName === "INPUT"`), true, await focused());
  });

  await t.test("GİB’deki bilgilerle doldur leaves the focus on the tax number it filled", async () => {
    await session.execute(`const store = window.__korvaneStore();
      store.setCompanyInfo((info) => ({ ...info, taxID: "" }));
      store.updateEntity(store.activeEntity.id, (entity) => ({ ...entity, gibIdentity: { name: "DENEME YAZILIM A.Ş.", taxID: "1234567803", taxOffice: "KADIKÖY" } }));`);
    await clickXpath(session, `//button[normalize-space(.)="GİB’deki bilgilerle doldur"]`, "GİB’deki bilgilerle doldur");
    await waitFor(() => session.execute(`return document.getElementById("company-taxID")?.value === "1234567803"`), "the tax number filled");
    assert.equal(await session.execute("return document.activeElement.id"), "company-taxID", await focused());
  });

  // A disabled button drops the focus: the two portal buttons stay focusable while they run.
  for (const [label, busy] of [
    ["Bağlantıyı test et", "Deneniyor…"],
    ["Oturumu kapat", "Kapatılıyor…"],
  ]) {
    await t.test(`${label} keeps the focus while it runs and after`, async () => {
      await openSection("/ayarlar");
      await clickXpath(session, `//button[normalize-space(.)=${JSON.stringify(label)}]`, label);
      const during = await focused();
      await waitFor(() => session.execute(`return !document.body.innerText.includes(arguments[0])`, [busy]), `the end of ${busy}`);
      assert.match(during, new RegExp(`^(${label}|${busy})$`, "u"), `while running: ${during}`);
      assert.equal(await focused(), label);
    });
  }
});

// How many pixels of the focus ring's colour the page paints in a band just outside the focused
// control's box, against the band's length: a ring drawn all around gives about 1 or more.
async function ringCoverage() {
  const probe = await session.execute(`const el = document.activeElement;
    if (!el || el === document.body) return null;
    el.scrollIntoView({ block: "nearest" });
    const sample = document.createElement("span");
    sample.style.color = "var(--ring)";
    el.parentElement.appendChild(sample);
    const ring = getComputedStyle(sample).color;
    sample.remove();
    const r = el.getBoundingClientRect();
    return { ring, left: r.left, top: r.top, right: r.right, bottom: r.bottom, ratio: devicePixelRatio, width: innerWidth, height: innerHeight };`);
  if (!probe) return 0;
  const image = decodePng(await session.screenshot(join(artifactsDir, "screen_details-ring.png")));
  const scale = image.width / probe.width;
  const [red, green, blue] = probe.ring.match(/[\d.]+/gu).map(Number);
  const near = (x, y) => {
    const at = (Math.round(y) * image.width + Math.round(x)) * image.channels;
    const p = image.pixels;
    return Math.abs(p[at] - red) + Math.abs(p[at + 1] - green) + Math.abs(p[at + 2] - blue) < 60;
  };
  let hits = 0;
  let length = 0;
  // The band from 1 px inside the box to 5 px outside, along its four sides.
  for (let d = -1; d <= 5; d++) {
    const left = (probe.left - d) * scale;
    const right = (probe.right + d) * scale - 1;
    const top = (probe.top - d) * scale;
    const bottom = (probe.bottom + d) * scale - 1;
    for (let x = Math.max(0, left); x <= Math.min(image.width - 1, right); x++) {
      for (const y of [top, bottom]) if (y >= 0 && y < image.height && near(x, y)) hits++;
    }
    for (let y = Math.max(0, top); y <= Math.min(image.height - 1, bottom); y++) {
      for (const x of [left, right]) if (x >= 0 && x < image.width && near(x, y)) hits++;
    }
  }
  length = 2 * (probe.right - probe.left + probe.bottom - probe.top) * scale;
  return hits / length;
}

test("a control reached by the keyboard is in view and shows its ring", async (t) => {
  await t.test("the start view's first row", async () => {
    await openStartView();
    await waitFor(() => session.execute(`return document.activeElement?.closest('ul[aria-label="Son faturalar"]') != null`), "the first row focused");
    const coverage = await ringCoverage();
    assert.ok(coverage > 0.8, `ring coverage ${coverage.toFixed(2)}`);
  });

  await t.test("the customer's Ülke, below the fold of the detail pane, reached by Tab from Şehir", async () => {
    await openSection("/musteriler");
    await session.click(await session.waitForElement("[role=option]", 10000));
    await session.click(await session.waitForElement("[id=customer-city]", 10000));
    // A keyboard user's pointer rests elsewhere: a hovered field draws its hover border instead.
    await session.command("POST", "/actions", { actions: [{ type: "pointer", id: "mouse", actions: [{ type: "pointerMove", x: 4, y: 4, origin: "viewport" }] }] });
    await keys(down(TAB), up(TAB));
    assert.equal(await session.execute("return document.activeElement.id"), "customer-country");
    const place = await session.execute(`const r = document.activeElement.getBoundingClientRect();
      const pane = document.activeElement.closest("[data-slot=detail-pane]").getBoundingClientRect();
      return { top: r.top, bottom: r.bottom, paneTop: pane.top, paneBottom: pane.bottom };`);
    assert.ok(place.top >= place.paneTop && place.bottom <= place.paneBottom, `Ülke at ${place.top}–${place.bottom}, the pane ${place.paneTop}–${place.paneBottom}`);
    const coverage = await ringCoverage();
    assert.ok(coverage > 0.8, `ring coverage ${coverage.toFixed(2)}`);
  });

  await t.test("the delete alert's Vazgeç", async () => {
    await openSection("/musteriler");
    await session.click(await session.waitForElement("[role=option]", 10000));
    await keys(down("\uE017"), up("\uE017"));
    await session.waitForElement("[role=alertdialog]", 10000);
    await waitFor(async () => (await focused()) === "Vazgeç", `Vazgeç focused (now ${await focused()})`);
    const coverage = await ringCoverage();
    await keys(down(ESCAPE), up(ESCAPE));
    assert.ok(coverage > 0.8, `ring coverage ${coverage.toFixed(2)}`);
  });
});

test("the smaller layout faults stay mended", async (t) => {
  const cases = [
    ["Göster sits beside the password field, not under it", "/ayarlar", `
      const field = document.getElementById("gib-password").getBoundingClientRect();
      const button = document.querySelector('button[aria-label="Şifreyi göster"]').getBoundingClientRect();
      return Math.abs((field.top + field.bottom) / 2 - (button.top + button.bottom) / 2) < 4 && button.left >= field.right
        ? true : "field " + JSON.stringify(field) + ", button " + JSON.stringify(button);`],
    ["the status select has the border of the period button beside it", "/faturalar", `
      const status = getComputedStyle(document.querySelector('[aria-label="Durum"]')).borderTopColor;
      const period = getComputedStyle(document.querySelector('[aria-label^="Tarih aralığı:"]')).borderTopColor;
      return status === period ? true : status + " against " + period;`],
    ["a signed invoice's actions stand beside its title", "/faturalar", `
      const title = document.querySelector("main h2");
      const actions = [...document.querySelectorAll("main button")].find((b) => b.textContent.trim() === "Tekrar kes");
      if (!title || !actions) return "no invoice open";
      const t = title.getBoundingClientRect(), a = actions.getBoundingClientRect();
      return a.top < t.bottom ? true : "title ends at " + t.bottom + ", the actions start at " + a.top;`],
  ];
  for (const [what, path, check] of cases) {
    await t.test(what, async () => {
      await openSection(path);
      if (path !== "/ayarlar") await session.click(await session.waitForElement("[role=option]", 20000));
      await sleep(800);
      assert.equal(await session.execute(check), true);
    });
  }
  // A blank editor at the default and the smallest window, the field `id` clicked first.
  const atBothSizes = async (id, check) => {
    for (const [width, height] of [
      [1200, 800],
      [710, 470],
    ]) {
      await setWindowSize(width, height);
      await openStartView();
      await clickXpath(session, `//button[normalize-space(.)="Boş fatura"]`, "Boş fatura");
      await session.click(await session.waitForElement(`[id="${id}"]`, 15000));
      await check(`${width}×${height}`);
    }
    await setWindowSize(1200, 800);
  };
  await t.test("the quantity's steppers stay inside their cell, clear of the price", () =>
    atBothSizes("items[0].quantity", async (size) => {
      const gap = await session.execute(`const quantity = document.getElementById("items[0].quantity");
        const plus = quantity.parentElement.querySelector('button[aria-label="Artır"]').getBoundingClientRect();
        const box = quantity.getBoundingClientRect();
        const price = document.getElementById("items[0].unitPrice").getBoundingClientRect();
        return { plus: plus.right, box: box.right, price: price.left };`);
      assert.ok(gap.plus <= gap.box, `${size}: the plus button ends at ${gap.plus}, its field at ${gap.box}`);
      assert.ok(gap.price - gap.box >= 8, `${size}: the quantity ends at ${gap.box}, the price starts at ${gap.price}`);
    }));
  await t.test("Vergi dairesi stands beside VKN / TCKN where the row has room, with no empty cell between", () =>
    atBothSizes("recipient.taxOffice", async (size) => {
      const boxes = await session.execute(`const box = (id) => document.getElementById(id).getBoundingClientRect();
        const name = box("recipient.name"), surname = box("recipient.surname");
        const tax = box("recipient.taxIDOrTRID"), office = box("recipient.taxOffice");
        return { twoColumns: surname.top === name.top, taxTop: tax.top, officeTop: office.top, officeLeft: office.left, taxRight: tax.right };`);
      // Ad and Soyad share a row at this width, so the two tax fields have the room to as well.
      assert.equal(boxes.twoColumns, true, `${size}: Ad and Soyad are on one row`);
      assert.equal(boxes.officeTop, boxes.taxTop, `${size}: Vergi dairesi at ${boxes.officeTop}, VKN / TCKN at ${boxes.taxTop}`);
      assert.ok(boxes.officeLeft > boxes.taxRight, `${size}: Vergi dairesi starts after VKN / TCKN`);
    }));
  await t.test("a line's price error reads on one line under the line's numbers, clear of the amount", () =>
    atBothSizes("items[0].unitPrice", async (size) => {
      await keys(down("0"), up("0"), down(TAB), up(TAB));
      await session.waitForElement(`[id="items[0].unitPrice-error"]`, 5000);
      const shown = await session.execute(`const price = document.getElementById("items[0].unitPrice");
        const error = document.getElementById("items[0].unitPrice-error");
        // The lines its text takes (the icon beside it is a box of its own).
        const walker = document.createTreeWalker(error, NodeFilter.SHOW_TEXT);
        const tops = new Set();
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
          const range = document.createRange();
          range.selectNodeContents(node);
          for (const rect of range.getClientRects()) tops.add(Math.round(rect.top));
        }
        const lines = tops.size;
        const vat = [...document.querySelectorAll("main span")].find((el) => /KDV$/.test(el.textContent.trim())).getBoundingClientRect();
        const box = error.getBoundingClientRect();
        return { text: error.textContent.trim(), lines, names: price.getAttribute("aria-describedby"),
          belowPrice: box.top >= price.getBoundingClientRect().bottom, clearOfVat: box.top >= vat.bottom || box.right <= vat.left };`);
      assert.deepEqual(
        shown,
        { text: "Birim fiyat sıfırdan büyük olmalı", lines: 1, names: "items[0].unitPrice-error", belowPrice: true, clearOfVat: true },
        size,
      );
    }));
  await t.test("Gelişmiş shows a disclosure chevron as İskonto does", async () => {
    await openStartView();
    await clickXpath(session, `//button[normalize-space(.)="Boş fatura"]`, "Boş fatura");
    await session.waitForElement(`[id="recipient.title"]`, 15000);
    const marker = await session.execute(`const summary = [...document.querySelectorAll("summary")].find((s) => s.textContent.includes("Gelişmiş"));
      const icon = summary.querySelector("svg")?.getBoundingClientRect();
      return !!icon && icon.width > 0 && icon.height > 0;`);
    assert.equal(marker, true);
  });
});

// Last, in a program of its own: the first Tab of a fresh page needs a reload, and WebKitGTK 2.50's web process
// can abort while it sweeps the old page of a long session (a checked-pointer count in a destructor), which
// ends the driver's session; a reload early in a program's life has not shown it.
test("a skip link, the first stop of the Tab key, takes the focus past the sidebar into the screen", async () => {
  await session.deleteSession();
  session = await startSession();
  for (const [width, height] of [
    [1200, 800],
    [710, 470],
  ]) {
    await setWindowSize(width, height);
    await openSection("/ayarlar");
    // The first Tab of a fresh page, on a screen that takes no focus of its own.
    await session.execute("location.reload()");
    await waitForFrame(session);
    // The screen's own fields, not only its frame: a Tab into a screen still loading has nowhere to go.
    await session.waitForElement("#gib-password", 15000);
    assert.equal(await focused(), "body");
    await keys(down(TAB), up(TAB));
    const link = await session.execute(`const el = document.activeElement; const r = el.getBoundingClientRect();
      return { text: el.textContent.trim(), visible: r.top >= 0 && r.bottom <= innerHeight && r.left >= 0 && r.width > 0 };`);
    assert.deepEqual(link, { text: "İçeriğe geç", visible: true }, `${width}×${height}`);
    await keys(down(ENTER), up(ENTER));
    await keys(down(TAB), up(TAB));
    assert.equal(await session.execute(`return !!document.activeElement?.closest("main") && !document.activeElement.closest("[data-slot=sidebar]")`), true, await focused());
  }
  await setWindowSize(1200, 800);
});
