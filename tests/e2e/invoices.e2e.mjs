// The invoice list and detail of the real program against the portal simulator: a long period
// read week by week, a week that fails, the refresh and its week cache, the preview frame that
// runs nothing, SMS signing, deleting a draft, and the SMS dialog letting the session go when the
// window is hidden.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import http from "node:http";
import { after, before, test } from "node:test";
import { join } from "node:path";
import { decodePng } from "./png.mjs";
import { invokeFromPage } from "./webdriver.mjs";
import { sleep, waitFor, waitForFrame } from "./frame.mjs";
import { windowOf } from "./journey.mjs";
import { artifactsDir, screenshotOnFailure, startSimulatorSession, startSimulators } from "./sim.mjs";

const USER = "33333301";
const LIST_COMMAND = "EARSIV_PORTAL_TASLAKLARI_GETIR";
const WEEK_CACHE_KEY = `korvane-invoice-weeks:${USER}`;

const pad = (n) => String(n).padStart(2, "0");
const portalDate = (date) => `${pad(date.getDate())}/${pad(date.getMonth() + 1)}/${date.getFullYear()}`;
const today = new Date();
const lastYear = today.getFullYear() - 1;

let sims;
let session;
const rows = {};
// A plain HTTP server standing for any remote image host: it counts what reaches it.
const imageProbe = { hits: [], url: "", server: undefined };

before(async () => {
  sims = await startSimulators();
  imageProbe.server = http.createServer((req, res) => {
    imageProbe.hits.push(req.url);
    res.writeHead(200, { "content-type": "image/gif" });
    res.end(Buffer.from("R0lGODlhAQABAAAAACw=", "base64"));
  });
  // Never the reason the process stays up when a hook fails.
  imageProbe.server.unref();
  await new Promise((resolve) => imageProbe.server.listen(0, "127.0.0.1", resolve));
  imageProbe.url = `http://127.0.0.1:${imageProbe.server.address().port}`;
  const add = (name, date, onayDurumu) => {
    rows[name] = sims.portal.addInvoice(USER, { date, onayDurumu, aliciUnvanAdSoyad: name });
  };
  add("ACME MART", `15/03/${lastYear}`, "Onaylandı");
  add("BETA TEMMUZ", `10/07/${lastYear}`, "Onaylandı");
  add("GAMA KASIM", `20/11/${lastYear}`, "Onaylandı");
  add("DELTA ONAYLI", portalDate(today), "Onaylandı");
  add("İMZALANACAK TASLAK", portalDate(today), "Onaylanmadı");
  add("YANLIŞ KODLU TASLAK", portalDate(today), "Onaylanmadı");
  add("SİLİNECEK TASLAK", portalDate(today), "Onaylanmadı");
  add("BEKLEYEN TASLAK", portalDate(today), "Onaylanmadı");

  session = await startSimulatorSession({ keyring: true });
  await waitForFrame(session);
  const saved = await session.executeAsync(
    `const [user, done] = arguments;
     const store = window.__korvaneStore();
     // The offer to import customers from past invoices is another screen's business.
     store.markImportOffered?.(store.activeEntity.id);
     store.setCredentials(store.activeEntity.id, { username: user, password: "1" }).then(() => done(true), (e) => done(String(e)));`,
    [USER],
  );
  assert.equal(saved, true);
});
after(async () => {
  await session?.deleteSession();
  await sims?.close();
  imageProbe.server?.close();
});
screenshotOnFailure(() => session);

const isLogout = (request) => request.kind === "login" && request.name === "logout";
const listRequests = () => sims.portal.state.requests.filter((r) => r.name === LIST_COMMAND);

async function pressKey(key, modifier) {
  const down = modifier ? [{ type: "keyDown", value: modifier }] : [];
  const up = modifier ? [{ type: "keyUp", value: modifier }] : [];
  await session.command("POST", "/actions", {
    actions: [{ type: "key", id: "keyboard", actions: [...down, { type: "keyDown", value: key }, { type: "keyUp", value: key }, ...up] }],
  });
  await session.command("DELETE", "/actions");
}

// The visible list rows as { title, badge } read from the page.
const listedRows = () =>
  session.execute(`return [...document.querySelectorAll('[role=listbox][aria-label="Faturalar"] [role=option]')].map((row) => ({
    text: row.textContent,
    badge: row.querySelector('[data-slot=badge]')?.textContent ?? "",
  }))`);

async function rowBadge(title) {
  const found = (await listedRows()).find((row) => row.text.includes(title));
  return found?.badge;
}

const textOf = (selector) =>
  session.execute(`return document.querySelector(arguments[0])?.textContent ?? null`, [selector]);

async function setPeriod(start, end) {
  await session.execute(`window.__korvaneStore().setInvoiceDateRange({ start: arguments[0], end: arguments[1] })`, [start, end]);
}

async function openRow(title) {
  const row = await findByXpath(
    `//*[@role='listbox'][@aria-label='Faturalar']//*[@role='option'][contains(., '${title}')]`,
    `the row of ${title}`,
  );
  await session.click(row);
  await waitFor(async () => (await textOf("main h2")) === title, `the detail of ${title}`);
}

async function findByXpath(xpath, what, timeoutMs) {
  return waitFor(async () => {
    try {
      return await session.findElement(xpath, "xpath");
    } catch {
      return null;
    }
  }, what, timeoutMs);
}

// The top of what the person sees of a frame in a page screenshot: where the invoice begins, above
// the floating zoom bar.
async function paintedPart(selector, name) {
  const box = await session.execute(
    `const r = document.querySelector(arguments[0]).getBoundingClientRect();
     const top = Math.max(0, r.top), bottom = Math.min(innerHeight, r.bottom);
     return { x: Math.max(0, Math.round(r.left)), y: Math.round(top), width: Math.round(Math.min(innerWidth, r.right) - Math.max(0, r.left)), height: Math.round((bottom - top) * 0.3) };`,
    [selector],
  );
  const page = decodePng(await session.screenshot(join(artifactsDir, `invoices-${name}.png`)));
  const width = Math.min(box.width, page.width - box.x);
  const height = Math.min(box.height, page.height - box.y);
  const pixels = Buffer.alloc(width * height * page.channels);
  for (let y = 0; y < height; y++) {
    const from = ((box.y + y) * page.width + box.x) * page.channels;
    page.pixels.copy(pixels, y * width * page.channels, from, from + width * page.channels);
  }
  return { width, height, channels: page.channels, pixels };
}

// The share of dark pixels: the invoice's QR code and text against its white page; none on a blank one.
function ink({ pixels, channels }) {
  let dark = 0;
  for (let i = 0; i < pixels.length; i += channels) if (pixels[i] + pixels[i + 1] + pixels[i + 2] < 3 * 96) dark++;
  return dark / (pixels.length / channels);
}

// Clicks what the XPath finds once it takes clicks: popups open and close with a short animation.
async function clickXpath(xpath, what) {
  await waitFor(async () => {
    try {
      await session.click(await session.findElement(xpath, "xpath"));
      return true;
    } catch (error) {
      if (!/no such element|not interactable|intercepted|stale/u.test(String(error?.message ?? error))) throw error;
      return false;
    }
  }, what);
}

async function chooseStatus(label) {
  await clickXpath("//button[@aria-label='Durum']", "the status select");
  await clickXpath(`//*[@role='option'][normalize-space(.)='${label}']`, `the status ${label}`);
}

// First, before any key goes through the driver: after the driver's own key input the display
// server's clicks no longer reach the page.
test("a row clicked with the mouse shows its invoice, also when its page was read before", async () => {
  await waitFor(async () => (await rowBadge("DELTA ONAYLI")) === "Onaylı", "this month's rows");
  await openRow("DELTA ONAYLI");
  await waitFor(() => session.execute(`return !!document.querySelector('iframe[title="Fatura önizlemesi"]')?.contentDocument?.querySelector("h1")`), "the first preview", 30000);
  // Opened again by the mouse, the invoice's page is at hand and the frame is made in answer to the
  // click itself: the engine then counts its load as the user's doing.
  await openRow("BEKLEYEN TASLAK");
  const row = await session.execute(`const row = [...document.querySelectorAll('[role=listbox][aria-label="Faturalar"] [role=option]')].find((o) => o.textContent.includes("DELTA ONAYLI"));
    const r = row.getBoundingClientRect(); return [Math.round(r.left + 24), Math.round(r.top + r.height / 2)];`);
  // Screen coordinates: the window's place, its resize border around the page, the point in the page.
  const xWindow = windowOf(session.browserPid());
  const geometry = spawnSync("xdotool", ["getwindowgeometry", "--shell", xWindow], { encoding: "utf8" }).stdout;
  const field = (name) => Number(new RegExp(`^${name}=(\\d+)`, "mu").exec(geometry)[1]);
  const [pageWidth, pageHeight] = await session.execute("return [innerWidth, innerHeight]");
  const x = field("X") + Math.round((field("WIDTH") - pageWidth) / 2) + row[0];
  const y = field("Y") + Math.round((field("HEIGHT") - pageHeight) / 2) + row[1];
  // The pointer comes to rest on the row before the button goes down, as a hand's does. The display
  // server may drop the first press after the driver's own input: the hand clicks again.
  spawnSync("xdotool", ["windowfocus", "--sync", xWindow]);
  await waitFor(async () => {
    spawnSync("xdotool", ["mousemove", "--sync", String(x), String(y)]);
    await sleep(300);
    spawnSync("xdotool", ["click", "1"]);
    for (let waited = 0; waited < 1500; waited += 100) {
      if ((await textOf("main h2")) === "DELTA ONAYLI") return true;
      await sleep(100);
    }
    return false;
  }, "the detail opened by the mouse");
  await waitFor(() => session.execute(`return !!document.querySelector('iframe[title="Fatura önizlemesi"]')`), "the preview frame");
  await sleep(500);
  const again = ink(await paintedPart('iframe[title="Fatura önizlemesi"]', "preview-again"));
  assert.ok(again > 0.02, `the preview opened again is blank (${(again * 100).toFixed(1)} % ink)`);
  // Back to a list nobody has chosen from yet.
  await session.click(await session.findElement("a[data-slot=sidebar-menu-button][href$='/musteriler']"));
  await waitFor(async () => (await session.execute("return location.pathname")) === "/musteriler", "the customers screen");
  await session.click(await session.findElement("a[data-slot=sidebar-menu-button][href$='/faturalar']"));
  await waitFor(async () => (await session.execute("return location.pathname")) === "/faturalar", "the invoice list");
});

test("beside an empty list, no result or a row nobody chose, the screen claims nothing it does not show", async () => {
  await waitFor(async () => (await rowBadge("DELTA ONAYLI")) === "Onaylı", "this month's rows");
  const placeholder = () => session.execute(`return document.body.innerText.includes("Bir fatura seç")`);
  const chosenRows = () => session.execute(`return document.querySelectorAll('[role=listbox][aria-label="Faturalar"] [role=option][aria-selected=true]').length`);
  assert.equal(await placeholder(), true);
  assert.equal(await chosenRows(), 0, "a row looks chosen while the detail says none is");
  // The arrow key in the search box chooses the first row: now it is chosen, and Enter opens it.
  const search = await session.findElement("input[type=search]");
  await session.click(search);
  await pressKey("\uE015");
  await waitFor(async () => (await chosenRows()) === 1, "the row the arrow chose");

  await session.command("POST", `/element/${search}/value`, { text: "hiçbir faturada olmayan" });
  await waitFor(() => session.execute(`return document.body.innerText.includes("Sonuç yok")`), "no result");
  assert.equal(await placeholder(), false, "Bir fatura seç beside a list without a row");
  await pressKey("\uE00C");
  await waitFor(async () => (await listedRows()).length > 0, "the rows again");

  await setPeriod(`01/01/${lastYear - 3}`, `07/01/${lastYear - 3}`);
  await waitFor(() => session.execute(`return document.body.innerText.includes("Bu aralıkta fatura yok")`), "the empty period", 20000);
  assert.equal(await placeholder(), false, "Bir fatura seç beside an empty period");
  await setPeriod(portalDate(new Date(today.getFullYear(), today.getMonth(), 1)), portalDate(today));
  await waitFor(async () => (await rowBadge("DELTA ONAYLI")) === "Onaylı", "this month's rows again", 20000);
});

test("a one-year period counts its weeks in the progress banner, then lists the rows", async () => {
  await waitFor(async () => (await rowBadge("DELTA ONAYLI")) === "Onaylı", "this month's rows");
  // Slow weeks, so that the banner stays long enough to be read.
  sims.portal.inject({ cmd: LIST_COMMAND, kind: "slow", delayMs: 120, times: 60 });
  await session.click(await session.findElement("main h1"));
  await pressKey("t");
  await pressKey("e");
  const progress = await waitFor(async () => {
    const text = await textOf("[data-slot=invoice-progress]");
    return text && /(\d+)\/(\d+) hafta/u.exec(text);
  }, "the progress banner");
  assert.ok(Number(progress[2]) >= 52, `a year of weeks, not ${progress[2]}`);
  assert.match(await textOf("[data-slot=invoice-progress]"), /Faturalar GİB’den alınıyor/u);
  const firstRowTop = () => session.execute(`const row = document.querySelector('[role=listbox][aria-label="Faturalar"] [role=option]'); return row ? [row.id, Math.round(row.getBoundingClientRect().top)] : null`);
  const during = await waitFor(firstRowTop, "a row while the banner shows", 30000);
  await waitFor(async () => (await textOf("[data-slot=invoice-progress]")) === null, "the end of the listing", 30000);
  // A click aimed at a row just before the banner goes must still land on it.
  assert.deepEqual(await firstRowTop(), during, "the rows moved when the banner went");
  const listed = (await listedRows()).map((row) => row.text);
  for (const name of ["ACME MART", "BETA TEMMUZ", "GAMA KASIM"]) assert.ok(listed.some((text) => text.includes(name)), name);
  sims.portal.state.faults.length = 0;
});

test("Özel in the period menu opens the custom range form, and Vazgeç leaves the period as it was", async () => {
  const label = await session.execute("return document.querySelector('button[aria-label^=\"Tarih aralığı: \"]').getAttribute('aria-label')");
  await session.click(await session.findElement("main h1"));
  await pressKey("t");
  await pressKey("ö");
  await findByXpath("//*[normalize-space(.)='Özel tarih aralığı']", "the custom range form");
  assert.match(await textOf("[data-slot=popover-content]"), /Bu iki tarih arasındaki faturalar listelenir, iki gün de dahil\./u);
  await clickXpath("//*[@data-slot='popover-content']//button[normalize-space(.)='Vazgeç']", "Vazgeç");
  await waitFor(async () => (await textOf("[data-slot=popover-content]")) === null, "the closed form");
  assert.equal(await session.execute("return document.querySelector('button[aria-label^=\"Tarih aralığı: \"]').getAttribute('aria-label')"), label);

  // In the search field the key is a letter, not the menu.
  const search = await session.findElement("input[type=search]");
  await session.click(search);
  await pressKey("t");
  await sleep(300);
  assert.equal(await session.execute("return document.querySelector('[role=menu]') === null"), true);
  assert.equal(await session.execute("return document.querySelector('input[type=search]').value"), "t");
  await pressKey("\uE003");
});

test("a week that fails shows the partial banner and keeps the weeks that came", async () => {
  await session.execute(`localStorage.removeItem(arguments[0])`, [WEEK_CACHE_KEY]);
  // Newest week first: November comes within the first ten weeks, July and March after the failure.
  sims.portal.inject({ cmd: LIST_COMMAND, after: 10, status: 500, body: "Internal Server Error" });
  await setPeriod(`02/01/${lastYear}`, `31/12/${lastYear}`);
  const banner = await waitFor(() => textOf("[data-slot=invoice-partial]"), "the partial banner", 30000);
  assert.match(banner, /^Liste eksik: GİB bazı haftaları vermedi\. /u);
  const listed = (await listedRows()).map((row) => row.text);
  assert.ok(listed.some((text) => text.includes("GAMA KASIM")), "the rows before the failure stay");
  assert.ok(!listed.some((text) => text.includes("ACME MART")));
  sims.portal.state.faults.length = 0;
});

test("refresh empties the stored week cache and reads every week again", async () => {
  await setPeriod(`01/01/${lastYear}`, `31/12/${lastYear}`);
  await waitFor(async () => (await rowBadge("ACME MART")) === "Onaylı", "last year's list");
  const stored = JSON.parse((await session.execute(`return localStorage.getItem(arguments[0])`, [WEEK_CACHE_KEY])) ?? "{}");
  const monday = new Date(lastYear, 2, 15);
  monday.setDate(monday.getDate() - ((monday.getDay() + 6) % 7));
  // A row the portal never had, in a settled week: only the cache could bring it back.
  stored[portalDate(monday)] = [{ ...rows["ACME MART"], ettn: "only-in-cache", aliciUnvanAdSoyad: "ÖNBELLEKTEKİ SATIR" }];
  await session.execute(`localStorage.setItem(arguments[0], arguments[1])`, [WEEK_CACHE_KEY, JSON.stringify(stored)]);
  const before = listRequests().length;
  await session.click(await session.findElement("button[aria-label=Yenile]"));
  await waitFor(async () => listRequests().length - before >= 52, "every week read from the portal", 30000);
  await waitFor(async () => !(await session.execute("return document.querySelector('button[aria-label=Yenile]').disabled")), "the end of the refresh", 30000);
  const after = JSON.parse((await session.execute(`return localStorage.getItem(arguments[0])`, [WEEK_CACHE_KEY])) ?? "{}");
  assert.ok(!JSON.stringify(after).includes("only-in-cache"), "the stored entry was dropped");
  assert.ok(!(await listedRows()).some((row) => row.text.includes("ÖNBELLEKTEKİ SATIR")));
});

test("a signed invoice's preview frame runs nothing: sandbox allow-same-origin, no print, no alert", async () => {
  await setPeriod(portalDate(new Date(today.getFullYear(), today.getMonth(), 1)), portalDate(today));
  await openRow("DELTA ONAYLI");
  const frame = await waitFor(
    () =>
      session.execute(`const f = document.querySelector('iframe[title="Fatura önizlemesi"]');
        if (!f || !f.contentDocument || !f.contentDocument.querySelector("h1")) return null;
        return { sandbox: f.getAttribute("sandbox"), h1: f.contentDocument.querySelector("h1").textContent };`),
    "the preview",
    30000,
  );
  assert.equal(frame.sandbox, "allow-same-origin");
  assert.match(frame.h1, /e-Arşiv Fatura/u);
  // Opened by a click, the frame must show the invoice, not an empty white page.
  const preview = ink(await paintedPart('iframe[title="Fatura önizlemesi"]', "preview"));
  assert.ok(preview > 0.02, `the preview is blank (${(preview * 100).toFixed(1)} % ink)`);
  // The preparation removes the portal's handlers; the sandbox must stop any that got through.
  await session.execute(`const doc = document.querySelector('iframe[title="Fatura önizlemesi"]').contentDocument;
    doc.body.insertAdjacentHTML("beforeend", '<img src="data:," alt="" onerror="document.body.dataset.ran=1;alert(1)">');
    doc.body.insertAdjacentHTML("beforeend", '<a id="run" href="javascript:void(document.body.dataset.ran=2)">x</a>');
    doc.getElementById("run").click();`);
  await sleep(500);
  const later = await session.execute(`return document.querySelector('iframe[title="Fatura önizlemesi"]').contentDocument.body.dataset.ran ?? null`);
  assert.equal(later, null, "no handler ran");
  // The page's policy holds inside both kinds of frame: no remote image is ever asked for, neither
  // one put into the preview nor one in the HTML of a frame with an empty sandbox (the editor's).
  await session.execute(
    `const [url] = arguments;
     const image = document.querySelector('iframe[title="Fatura önizlemesi"]').contentDocument.createElement("img");
     image.src = url + "/preview.gif";
     document.querySelector('iframe[title="Fatura önizlemesi"]').contentDocument.body.append(image);
     const thumb = document.createElement("iframe");
     thumb.sandbox = "";
     thumb.srcdoc = "<p>x</p><img src='" + url + "/thumbnail.gif'><div style='background:url(" + url + "/background.gif)'>y</div>";
     document.body.append(thumb);`,
    [imageProbe.url],
  );
  await sleep(1500);
  assert.deepEqual(imageProbe.hits, [], "remote images were fetched");
  await assert.rejects(session.command("GET", "/alert/text"), (error) => error.error === "no such alert");
});

test("the full-screen viewer fills the window with the invoice and closes with Kapat", async () => {
  await openRow("DELTA ONAYLI");
  await clickXpath("//button[@aria-label='Tam ekran']", "Tam ekran");
  const viewer = await waitFor(
    () =>
      session.execute(`const d = document.querySelector("[role=dialog]");
        if (!d || !d.querySelector('iframe[title="Fatura önizlemesi"]')) return null;
        const r = d.getBoundingClientRect();
        return { title: d.querySelector("h2")?.textContent, left: r.left, top: r.top, width: r.width, height: r.height,
                 windowWidth: innerWidth, windowHeight: innerHeight, sandbox: d.querySelector("iframe").getAttribute("sandbox") };`),
    "the viewer",
  );
  assert.equal(viewer.title, `DELTA ONAYLI · ${rows["DELTA ONAYLI"].belgeNumarasi}`);
  assert.deepEqual([viewer.left, viewer.top, viewer.width, viewer.height], [0, 0, viewer.windowWidth, viewer.windowHeight]);
  assert.equal(viewer.sandbox, "allow-same-origin");
  const shown = ink(await paintedPart('[role=dialog] iframe[title="Fatura önizlemesi"]', "viewer"));
  assert.ok(shown > 0.02, `the viewer is blank (${(shown * 100).toFixed(1)} % ink)`);

  // The window's own buttons are drawn over the page's top-left corner, by the window and not by the
  // page: where the window's picture differs from the page's, they are. The viewer's title and
  // controls must lie clear of them.
  await sleep(300);
  const page = decodePng(await session.screenshot(join(artifactsDir, "invoices-viewer-page.png")));
  const window = decodePng(session.windowScreenshot(join(artifactsDir, "invoices-viewer-window.png")));
  // The window's picture has the resize border around the page.
  const dx = Math.round((window.width - page.width) / 2);
  const dy = Math.round((window.height - page.height) / 2);
  let buttons = null;
  for (let y = 0; y < 60; y++) {
    for (let x = 0; x < Math.min(page.width, 400); x++) {
      const p = (y * page.width + x) * page.channels;
      const w = ((y + dy) * window.width + x + dx) * window.channels;
      const differs = [0, 1, 2].some((c) => Math.abs(page.pixels[p + c] - window.pixels[w + c]) > 24);
      if (!differs) continue;
      buttons ??= { left: x, right: x, top: y, bottom: y };
      buttons = { left: Math.min(buttons.left, x), right: Math.max(buttons.right, x), top: Math.min(buttons.top, y), bottom: Math.max(buttons.bottom, y) };
    }
  }
  assert.ok(buttons && buttons.right - buttons.left > 30, `the window's buttons were not found: ${JSON.stringify(buttons)}`);
  const controls = await session.execute(`const d = document.querySelector("[role=dialog]");
    const range = document.createRange();
    range.selectNodeContents(d.querySelector("h2"));
    const boxes = [{ name: "the title", r: range.getBoundingClientRect() },
      ...[...d.querySelectorAll("header button")].map((b) => ({ name: b.getAttribute("aria-label") || b.textContent, r: b.getBoundingClientRect() }))];
    return boxes.map(({ name, r }) => ({ name, left: r.left, right: r.right, top: r.top, bottom: r.bottom }));`);
  const under = controls.filter((c) => c.left < buttons.right + 1 && c.right > buttons.left && c.top < buttons.bottom + 1 && c.bottom > buttons.top);
  assert.deepEqual(under.map((c) => c.name), [], `under the window's buttons at ${JSON.stringify(buttons)}`);
  await clickXpath("//*[@role='dialog']//button[@aria-label='Kapat']", "Kapat");
  await waitFor(async () => !(await dialogOpen()), "the closed viewer");
});

async function openSmsDialog(title) {
  await openRow(title);
  await clickXpath("//button[normalize-space(.)='SMS ile onayla']", "SMS ile onayla");
  return findByXpath("//*[@role='dialog']//h2[normalize-space(.)='SMS ile onayla']", "the SMS dialog");
}

async function typeCode(code) {
  const cell = await session.findElement("[role=dialog] [data-slot=otp-input-cell]");
  await session.click(cell);
  await session.command("POST", `/element/${cell}/value`, { text: code });
}

const dialogOpen = () => session.execute("return document.querySelector('[role=dialog]') !== null");

test("a wrong code keeps the dialog open with its message", async () => {
  await openSmsDialog("YANLIŞ KODLU TASLAK");
  const right = sims.portal.lastSmsCode(USER);
  await typeCode(right === "000000" ? "111111" : "000000");
  const message = await waitFor(() => textOf("[role=dialog] [role=alert]"), "the message");
  assert.match(message, /^SMS şifresi hatalı ya da süresi dolmuş\./u);
  assert.equal(await dialogOpen(), true);
  await clickXpath("//*[@role='dialog']//button[normalize-space(.)='Vazgeç']", "Vazgeç");
  await waitFor(async () => !(await dialogOpen()), "the dialog to close");
  assert.equal(await rowBadge("YANLIŞ KODLU TASLAK"), "Taslak");
});

test("signing with the code of the last SMS turns the row Onaylı", async () => {
  await openSmsDialog("İMZALANACAK TASLAK");
  await typeCode(sims.portal.lastSmsCode(USER));
  await waitFor(async () => !(await dialogOpen()), "the dialog to close");
  await waitFor(async () => (await rowBadge("İMZALANACAK TASLAK")) === "Onaylı", "the signed row", 20000);
});

test("deleting a draft takes it out of the drafts after the confirmation", async () => {
  await openRow("SİLİNECEK TASLAK");
  await clickXpath("//button[normalize-space(.)='Sil']", "Sil");
  const question = await waitFor(() => textOf("[role=alertdialog]"), "the confirmation");
  assert.match(question, /numaralı taslak GİB’den silinir\. Bu işlem geri alınamaz\./u);
  await clickXpath("//*[@role='alertdialog']//button[normalize-space(.)='Sil']", "Sil");
  await waitFor(async () => (await rowBadge("SİLİNECEK TASLAK")) === "Silindi", "the deleted row", 20000);
  await chooseStatus("Taslak");
  await waitFor(async () => {
    const listed = await listedRows();
    return listed.every((row) => row.badge === "Taslak") && !listed.some((row) => row.text.includes("SİLİNECEK TASLAK"));
  }, "the drafts without it");
  await chooseStatus("Tümü");
});

test("hiding the window while the SMS dialog is open lets the portal session go", async () => {
  await openSmsDialog("BEKLEYEN TASLAK");
  // A job that waits behind the held session: the list's refresh.
  const before = listRequests().length;
  await session.execute(`window.dispatchEvent(new KeyboardEvent("keydown", { key: "r", ctrlKey: true, bubbles: true }))`);
  await sleep(1500);
  assert.equal(listRequests().length, before, "the refresh waits while the dialog holds the session");

  const logoutsBefore = sims.portal.state.requests.length;
  const mcp = await invokeFromPage(session, "mcp_set_settings", { settings: { enabled: true } });
  assert.equal(mcp.status, 200, JSON.stringify(mcp));
  const hidden = await invokeFromPage(session, "window_close_requested");
  assert.equal(hidden.body, true, "with MCP on, closing only hides the window");
  await waitFor(async () => (await session.execute("return document.visibilityState")) === "hidden", "the hidden page");
  await waitFor(async () => listRequests().length > before, "the waiting refresh to run");
  assert.equal(await dialogOpen(), false);
  // The session lingers, then is logged out.
  await waitFor(() => sims.portal.openSessions(USER).length === 0, "the logout after the linger", 70000);
  assert.ok(sims.portal.state.requests.slice(logoutsBefore).some(isLogout), "a logout reached the portal");
});
