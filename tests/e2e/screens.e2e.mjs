// Every screen of the real program as a person sees it, at the default window size and at the smallest the
// window allows, against the portal simulator: nothing scrolls sideways, no element lies over another's
// text, no text is cut where it was not meant to be cut with an ellipsis. Each state is kept as a PNG
// in both themes (build/e2e-artifacts/screens-*.png) for a person to look at. Then the dark theme's
// pixels: the invoice's paper dimmed, the shade behind a dialog, the key hints of tooltips.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { join } from "node:path";
import { sleep, waitFor, waitForFrame } from "./frame.mjs";
import { clickXpath, open, store } from "./journey.mjs";
import { decodePng } from "./png.mjs";
import { artifactsDir, screenshotOnFailure, startSimulatorSession, startSimulators } from "./sim.mjs";

const USER = "33333301";
const pad = (n) => String(n).padStart(2, "0");
const portalDate = (date) => `${pad(date.getDate())}/${pad(date.getMonth() + 1)}/${date.getFullYear()}`;
const today = new Date();
const lastMonth = new Date(today.getFullYear(), today.getMonth() - 1, 10);

// The window's size as configured, and the smallest it can be made.
const SIZES = [
  { name: "default", width: 1200, height: 800 },
  { name: "minimum", width: 720, height: 480 },
];

let sims;
let session;

before(async () => {
  sims = await startSimulators();
  const line = {
    malHizmet: "Yazılım geliştirme ve bakım hizmeti", miktar: 12, birim: "HUR", birimFiyat: "1250.50", fiyat: "15006.00",
    iskontoOrani: 0, iskontoTutari: "0.00", iskontoNedeni: "", malHizmetTutari: "15006.00", kdvOrani: "20", kdvTutari: "3001.20",
  };
  const detail = (date, name) => ({
    faturaTarihi: portalDate(date), saat: "10:00:00", paraBirimi: "TRY", dovzTLkur: "0", faturaTipi: "SATIS", vknTckn: "1234567890",
    aliciUnvan: name, vergiDairesi: "ŞİŞLİ", bulvarcaddesokak: "Büyükdere Cd. 1", sehir: "İstanbul", mahalleSemtIlce: "Şişli",
    ulke: "", not: "", malHizmetTable: [line], matrah: "15006.00", hesaplanankdv: "3001.20",
    vergilerDahilToplamTutar: "18007.20", odenecekTutar: "18007.20",
  });
  for (const [date, name, onayDurumu] of [
    [today, "UZUN ADLI YAZILIM VE DANIŞMANLIK HİZMETLERİ ANONİM ŞİRKETİ", "Onaylandı"],
    [today, "TASLAK MÜŞTERİ LTD. ŞTİ.", "Onaylanmadı"],
    [lastMonth, "GEÇEN AY MÜŞTERİSİ A.Ş.", "Onaylandı"],
  ]) {
    const row = sims.portal.addInvoice(USER, { date: portalDate(date), aliciUnvanAdSoyad: name, onayDurumu, detail: detail(date, name) });
    Object.assign(sims.portal.invoices(USER).at(-1).detail, { faturaUuid: row.ettn, belgeNumarasi: row.belgeNumarasi });
  }
  session = await startSimulatorSession({ keyring: true });
  await waitForFrame(session);
  const failure = await session.executeAsync(
    `const [user, done] = arguments;
     const store = window.__korvaneStore();
     store.markImportOffered?.(store.activeEntity.id);
     store.setSavedRecipients([{ id: "c1", taxIDOrTRID: "1234567890", taxOffice: "ŞİŞLİ", title: "UZUN ADLI YAZILIM VE DANIŞMANLIK HİZMETLERİ ANONİM ŞİRKETİ",
       name: "", surname: "", fullAddress: "Büyükdere Cd. 1", district: "Şişli", city: "İstanbul", country: "" }]);
     store.setSavedItems([{ id: "s1", name: "Yazılım geliştirme ve bakım hizmeti", quantity: 12, unitPrice: 1250.5, VATRate: 20, unitType: "HUR",
       discountRate: 0, discountAmount: 0, discountReason: "", gtip: "", currency: "TRY" }]);
     store.setCredentials(store.activeEntity.id, { username: user, password: "1" }).then(() => done(null), (e) => done(String(e)));`,
    [USER],
  );
  assert.equal(failure, null);
});
after(async () => {
  await session?.deleteSession();
  await sims?.close();
});
screenshotOnFailure(() => session);

// What a person would call broken on the screen now, as a list of sentences (empty when nothing is).
const LAYOUT_FAULTS = `
  // Behind an open dialog the screen is out of play: only the dialog is read.
  const dialog = [...document.querySelectorAll("[role=dialog], [role=alertdialog]")].at(-1);
  const ignored = (el) => el.closest("[data-sonner-toaster], [data-slot=tooltip-content]") !== null || (dialog !== undefined && !dialog.contains(el));
  const name = (el) => {
    const text = (el.textContent ?? "").trim().replace(/\\s+/g, " ").slice(0, 40);
    return el.tagName.toLowerCase() + (el.dataset.slot ? "[" + el.dataset.slot + "]" : "") + (text ? " «" + text + "»" : "");
  };
  const invisible = (el) => {
    // The engine's own word first: the contents of a closed disclosure keep stale boxes but are not drawn.
    if (el.checkVisibility && !el.checkVisibility({ contentVisibilityAuto: true, opacityProperty: true, visibilityProperty: true })) return true;
    for (let at = el; at; at = at.parentElement) {
      const style = getComputedStyle(at);
      if (style.visibility === "hidden" || style.display === "none" || Number(style.opacity) === 0) return true;
    }
    return false;
  };
  const faults = [];
  const width = document.documentElement.clientWidth;
  if (document.scrollingElement.scrollWidth > width + 1) faults.push("the page scrolls sideways");
  for (const el of document.body.querySelectorAll("*")) {
    const style = getComputedStyle(el);
    if ((style.overflowX === "auto" || style.overflowX === "scroll") && el.scrollWidth > el.clientWidth + 1 && !ignored(el))
      faults.push("sideways scroll in " + name(el) + ": " + el.scrollWidth + " > " + el.clientWidth);
  }
  // Every piece of text in view, with the part of it that is not clipped away.
  const texts = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const el = node.parentElement;
    if (!el || node.textContent.trim() === "" || ignored(el) || invisible(el)) continue;
    const range = document.createRange();
    range.selectNodeContents(node);
    for (const r of range.getClientRects()) {
      if (r.width < 2 || r.height < 2) continue;
      let box = { left: Math.max(r.left, 0), right: Math.min(r.right, innerWidth), top: Math.max(r.top, 0), bottom: Math.min(r.bottom, innerHeight) };
      let cutBy = null;
      for (let at = el; at && at !== document.documentElement; at = at.parentElement) {
        const style = getComputedStyle(at);
        if (style.overflowX === "visible" && style.overflowY === "visible") continue;
        const c = at.getBoundingClientRect();
        // Visually hidden texts (1 px boxes) are for screen readers.
        if (c.width <= 1 || c.height <= 1) { box = null; break; }
        const cut = { left: Math.max(box.left, c.left), right: Math.min(box.right, c.right), top: Math.max(box.top, c.top), bottom: Math.min(box.bottom, c.bottom) };
        if ((cut.left > box.left + 1 || cut.right < box.right - 1) && style.overflowX !== "visible" && style.textOverflow !== "ellipsis" && !cutBy) cutBy = at;
        box = cut;
        if (box.right - box.left < 1 || box.bottom - box.top < 1) { box = null; break; }
      }
      if (!box) continue;
      if (cutBy && box.right - box.left < r.width - 1) faults.push("text cut by " + name(cutBy) + ": «" + node.textContent.trim().slice(0, 40) + "»");
      texts.push({ el, box, text: node.textContent.trim() });
    }
  }
  // Text under another element: what a click or a look at its middle finds is not the text's own element.
  for (const { el, box, text } of texts) {
    const x = (box.left + box.right) / 2;
    const y = (box.top + box.bottom) / 2;
    const hit = document.elementFromPoint(x, y);
    if (!hit || hit === el || el.contains(hit) || hit.contains(el) || ignored(hit)) continue;
    faults.push("«" + text.slice(0, 40) + "» lies under " + name(hit));
  }
  // Text on text.
  for (let i = 0; i < texts.length; i++) {
    for (let j = i + 1; j < texts.length; j++) {
      const a = texts[i], b = texts[j];
      if (a.el === b.el || a.el.contains(b.el) || b.el.contains(a.el)) continue;
      const w = Math.min(a.box.right, b.box.right) - Math.max(a.box.left, b.box.left);
      const h = Math.min(a.box.bottom, b.box.bottom) - Math.max(a.box.top, b.box.top);
      if (w > 2 && h > 2) faults.push("«" + a.text.slice(0, 30) + "» overlaps «" + b.text.slice(0, 30) + "»");
    }
  }
  return [...new Set(faults)].slice(0, 12);
`;

async function setWindowSize({ width, height }) {
  await session.command("POST", "/window/rect", { width, height });
  await waitFor(async () => {
    const inner = await session.execute("return [innerWidth, innerHeight]");
    return Math.abs(inner[0] - width) <= 12 && Math.abs(inner[1] - height) <= 12;
  }, `a window of ${width}×${height}`);
  // The layout settles after the resize (observers, sticky panels).
  await sleep(400);
}

const setTheme = (theme) => session.execute(`document.documentElement.setAttribute("data-theme", arguments[0])`, [theme]);

async function keepBothThemes(name, themes = ["light", "dark"]) {
  for (const theme of themes) {
    await setTheme(theme);
    await sleep(150);
    await session.screenshot(join(artifactsDir, `screens-${name}-${theme}.png`));
  }
  await setTheme("light");
}

// The screens, each reached as a person reaches it; `ready` says it has drawn what it shows.
const SCREENS = [
  {
    name: "invoice-list",
    reach: async () => {
      await open(session, "/faturalar");
      await waitFor(() => session.execute(`return document.querySelectorAll('[role=listbox][aria-label="Faturalar"] [role=option]').length >= 2`), "the rows", 30000);
      await waitFor(() => session.execute(`return !document.querySelector("[data-slot=invoice-progress]")`), "the end of the listing", 30000);
    },
  },
  {
    name: "invoice-detail",
    reach: async () => {
      await open(session, "/faturalar");
      await clickXpath(session, "//*[@role='option'][contains(., 'UZUN ADLI')]", "the signed invoice's row");
      await waitFor(() => session.execute(`const f = document.querySelector('iframe[title="Fatura önizlemesi"]'); return !!f?.contentDocument?.querySelector("h1")`), "the preview", 30000);
    },
  },
  {
    name: "invoice-draft",
    reach: async () => {
      await open(session, "/faturalar");
      await clickXpath(session, "//*[@role='option'][contains(., 'TASLAK MÜŞTERİ')]", "the draft's row");
      await waitFor(() => session.execute(`return [...document.querySelectorAll("main button")].some((b) => b.textContent.includes("SMS ile onayla"))`), "the draft's actions", 30000);
    },
  },
  {
    name: "invoice-viewer",
    reach: async () => {
      await open(session, "/faturalar");
      await clickXpath(session, "//*[@role='option'][contains(., 'UZUN ADLI')]", "the signed invoice's row");
      await clickXpath(session, "//button[@aria-label='Tam ekran']", "Tam ekran");
      await waitFor(() => session.execute(`return !!document.querySelector('[role=dialog] iframe')?.contentDocument?.querySelector("h1")`), "the viewer", 30000);
      await sleep(300);
    },
    leave: () => clickXpath(session, "//*[@role='dialog']//button[@aria-label='Kapat']", "Kapat"),
  },
  {
    name: "new-invoice-start",
    reach: async () => {
      await store(session, "store.resetInvoiceForm()");
      await open(session, "/yeni");
      await waitFor(() => session.execute(`return document.body.innerText.includes("Tekrar kes")`), "the recent invoices", 30000);
    },
  },
  {
    name: "editor",
    reach: async () => {
      await open(session, "/faturalar");
      await clickXpath(session, "//*[@role='option'][contains(., 'UZUN ADLI')]", "the signed invoice's row");
      await clickXpath(session, "//main//button[normalize-space(.)='Tekrar kes']", "Tekrar kes");
      await waitFor(() => session.execute(`return document.getElementById("recipient.title")?.value.startsWith("UZUN ADLI")`), "the invoice in the form", 30000);
      await sleep(300);
    },
  },
  {
    name: "customers",
    reach: async () => {
      await open(session, "/musteriler");
      await waitFor(() => session.execute(`return !!document.getElementById("customer-title")`), "the customer's detail");
    },
  },
  {
    name: "services",
    reach: async () => {
      await open(session, "/hizmetler");
      await waitFor(() => session.execute(`return document.body.innerText.includes("Hizmet adı")`), "the service's detail");
    },
  },
  { name: "mcp", reach: () => open(session, "/mcp") },
  {
    name: "settings",
    reach: async () => {
      await open(session, "/ayarlar");
      await waitFor(() => session.execute(`return !!document.getElementById("gib-password") && !document.getElementById("gib-password").disabled`), "the settings");
    },
  },
];

for (const size of SIZES) {
  test(`every screen at the ${size.name} window size: no sideways scroll, no element over another's text`, { timeout: 240_000 }, async () => {
    await setWindowSize(size);
    const found = {};
    for (const screen of SCREENS) {
      await screen.reach();
      // A list being fetched again shows its progress over the foot of the list for a moment.
      await waitFor(() => session.execute(`return !document.querySelector("[data-slot=invoice-progress]")`), "the end of the listing", 30000);
      // The pointer rests away from the page, as a person's eyes do when they read it.
      await session.command("POST", "/actions", {
        actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [{ type: "pointerMove", origin: "viewport", x: 0, y: 0 }] }],
      });
      await session.command("DELETE", "/actions");
      await waitFor(() => session.execute(`return document.querySelectorAll("[data-sonner-toast]").length === 0`), "the toasts to go", 15000).catch(() => {});
      // What lies further down is read too: every scrolling pane is walked from top to bottom.
      const panes = await session.execute(`return [...document.querySelectorAll("main *, [role=dialog] *")].filter((el) => {
          const style = getComputedStyle(el);
          return (style.overflowY === "auto" || style.overflowY === "scroll") && el.scrollHeight > el.clientHeight + 1;
        }).map((el, index) => { el.dataset.e2ePane = String(index); return index; })`);
      const faults = new Set(await session.execute(LAYOUT_FAULTS));
      await keepBothThemes(`${size.name}-${screen.name}`);
      for (const pane of panes) {
        for (let step = 1; ; step++) {
          const moved = await session.execute(
            `const el = document.querySelector('[data-e2e-pane="' + arguments[0] + '"]');
             const before = el.scrollTop;
             el.scrollTop = before + el.clientHeight * 0.8;
             return el.scrollTop > before;`,
            [pane],
          );
          if (!moved || step > 8) break;
          await sleep(100);
          for (const fault of await session.execute(LAYOUT_FAULTS)) faults.add(fault);
          // Further down, the light look is kept; the dark one differs in colour only, seen at the top.
          await keepBothThemes(`${size.name}-${screen.name}-${pane}-${step}`, ["light"]);
        }
        await session.execute(`const el = document.querySelector('[data-e2e-pane="' + arguments[0] + '"]'); el.scrollTop = 0; delete el.dataset.e2ePane;`, [pane]);
      }
      if (faults.size > 0) found[screen.name] = [...faults].slice(0, 12);
      await screen.leave?.();
    }
    assert.deepEqual(found, {});
  });
}

// The pixels of the page under a box of it.
function crop(image, box) {
  const x0 = Math.max(0, Math.round(box.left)), y0 = Math.max(0, Math.round(box.top));
  const width = Math.min(Math.round(box.right) - x0, image.width - x0), height = Math.min(Math.round(box.bottom) - y0, image.height - y0);
  const pixels = [];
  for (let y = y0; y < y0 + height; y++) {
    for (let x = x0; x < x0 + width; x++) {
      const at = (y * image.width + x) * image.channels;
      pixels.push([image.pixels[at], image.pixels[at + 1], image.pixels[at + 2]]);
    }
  }
  return pixels;
}

const luminance = ([r, g, b]) => {
  const linear = (c) => ((c /= 255) <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
};
const contrast = (a, b) => (Math.max(luminance(a), luminance(b)) + 0.05) / (Math.min(luminance(a), luminance(b)) + 0.05);
const mean = (pixels) => pixels.reduce((sum, [r, g, b]) => sum + (r + g + b) / 3, 0) / pixels.length;
const boxOf = (selector) =>
  session.execute(`const r = document.querySelector(arguments[0])?.getBoundingClientRect(); return r ? { left: r.left, right: r.right, top: r.top, bottom: r.bottom } : null`, [selector]);
const shot = async (name) => decodePng(await session.screenshot(join(artifactsDir, `screens-dark-${name}.png`)));

test("in the dark theme the invoice page is dimmed, a dialog's shade is seen, and a tooltip's key hint reads", { timeout: 120_000 }, async () => {
  await setWindowSize(SIZES[0]);
  await setTheme("dark");
  try {
    await open(session, "/faturalar");
    await clickXpath(session, "//*[@role='option'][contains(., 'UZUN ADLI')]", "the signed invoice's row");
    await waitFor(() => session.execute(`return !!document.querySelector('iframe[title="Fatura önizlemesi"]')?.contentDocument?.querySelector("h1")`), "the preview", 30000);
    await sleep(300);
    // The portal's page is white paper: the brightest of it is what the person sees of its ground.
    const page = crop(await shot("preview"), await boxOf('iframe[title="Fatura önizlemesi"]'));
    const brightest = page.reduce((most, [r, g, b]) => Math.max(most, Math.min(r, g, b)), 0);
    assert.ok(brightest <= 235, `the preview's paper is ${brightest} bright in the dark theme`);

    // The shade over the screen behind the palette, measured on the header's primary button.
    const button = await session.execute(`const b = [...document.querySelectorAll("main header button")].find((el) => el.textContent.trim() === "Yeni fatura");
      const r = b.getBoundingClientRect(); return { left: r.left + 4, right: r.right - 4, top: r.top + 4, bottom: r.bottom - 4 };`);
    const plain = mean(crop(await shot("no-dialog"), button));
    await session.click(await session.findElement("main h1"));
    await session.command("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions: [{ type: "keyDown", value: "\uE009" }, { type: "keyDown", value: "k" }, { type: "keyUp", value: "k" }, { type: "keyUp", value: "\uE009" }] }] });
    await session.command("DELETE", "/actions");
    await waitFor(() => session.execute(`return !!document.querySelector("[data-slot=dialog-overlay]")`), "the palette");
    await sleep(500);
    const shaded = mean(crop(await shot("palette"), button));
    assert.ok(shaded <= plain * 0.55, `the shade keeps ${Math.round((shaded / plain) * 100)} % of the screen's light`);
    await session.command("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions: [{ type: "keyDown", value: "\uE00C" }, { type: "keyUp", value: "\uE00C" }] }] });
    await session.command("DELETE", "/actions");
    await waitFor(() => session.execute(`return !document.querySelector("[data-slot=dialog-overlay]")`), "the closed palette");
    // The focus the palette gave back shows its control's tooltip: a click on the title takes it away.
    await session.click(await session.findElement("main h1"));

    // The pointer on "Yenile" shows its tooltip with the key hint.
    for (const theme of ["dark", "light"]) {
      await setTheme(theme);
      const refresh = await boxOf("button[aria-label=Yenile]");
      await session.command("POST", "/actions", {
        actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [
          { type: "pointerMove", origin: "viewport", x: 0, y: 0 },
          { type: "pointerMove", origin: "viewport", x: Math.round((refresh.left + refresh.right) / 2), y: Math.round((refresh.top + refresh.bottom) / 2), duration: 100 },
        ] }],
      });
      await session.command("DELETE", "/actions");
      const hint = `const tip = [...document.querySelectorAll("[data-slot=tooltip-content]")].find((t) => t.textContent.includes("Yenile"));
        const r = tip?.querySelector("[data-slot=kbd]")?.getBoundingClientRect();
        return r ? { left: r.left, right: r.right, top: r.top, bottom: r.bottom } : null;`;
      await waitFor(() => session.execute(hint), "the tooltip of Yenile", 5000);
      await sleep(500);
      const kbd = crop(await shot(`tooltip-${theme}`), await session.execute(hint));
      const counts = new Map();
      for (const pixel of kbd) counts.set(pixel.join(), (counts.get(pixel.join()) ?? 0) + 1);
      const ground = [...counts.entries()].sort((a, b) => b[1] - a[1])[0][0].split(",").map(Number);
      const ink = kbd.reduce((most, pixel) => Math.max(most, contrast(pixel, ground)), 0);
      assert.ok(ink >= 4.5, `the key hint in the ${theme} tooltip reads at ${ink.toFixed(1)}:1`);
    }
  } finally {
    await setTheme("light");
  }
});
