// The window frame of the real program: where paths lead, the routes the native side opens, and the
// portal passwords that must reach the keyring however the program ends or whatever the keyring's
// state.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { test } from "node:test";
import { sleep, waitFor, waitForFrame } from "./frame.mjs";
import { lockKeyring, lookup, startSilentSecretService } from "./keyring.mjs";
import { clickTrayItem } from "./tray.mjs";
import { processEnded, startSession } from "./webdriver.mjs";

// Texts the store shows; kept here as the user reads them.
const MIGRATION_FAILED =
  "GİB şifresi anahtarlığa taşınamadı. Şifre silinmedi, Korvane bir sonraki açılışta yeniden dener.";
const KEYCHAIN_HINT =
  "Sistemin anahtarlığı erişime izin vermedi ya da yanıt vermedi. Anahtarlığın kilidini aç, sonra Korvane’yi uygulama menüsünden açıp tekrar dene.";

const pathname = (session) => session.execute("return location.pathname");

async function waitForPath(session, path) {
  await waitFor(async () => (await pathname(session)) === path, `the path ${path} (now ${await pathname(session)})`);
}

const vaultDocument = (session) => {
  const text = lookup(session, "vault");
  return text === null ? null : JSON.parse(text);
};

const legacyCompany = {
  id: "legacy-1",
  name: "Eski şirket",
  creds: { username: "33333301", password: "eski-sifre" },
  companyInfo: { name: "Eski Ltd." },
  savedRecipients: [],
  savedItems: [],
};

async function reloadWithLegacyPassword(session) {
  await session.execute(`localStorage.setItem("fatura-entities", arguments[0]); location.reload();`, [
    JSON.stringify([legacyCompany]),
  ]);
  await waitFor(async () => {
    try {
      return (await session.execute("return window.__korvaneStore().activeEntity.id")) === "legacy-1";
    } catch {
      return false;
    }
  }, "the reloaded store");
}

const storedEntities = (session) => session.execute(`return JSON.parse(localStorage.getItem("fatura-entities"))`);

test("a bad path and / end on the invoice list without a history entry of their own", async () => {
  const session = await startSession({ keyring: true });
  try {
    // The program opens index.html, itself no route of the window.
    await waitForPath(session, "/faturalar");
    assert.equal(await session.execute("return history.length"), 1);
    for (const [url, entries] of [
      ["korvane://localhost/boyle/bir/yol/yok", 2],
      ["korvane://localhost/", 3],
    ]) {
      await session.command("POST", "/url", { url });
      await waitForPath(session, "/faturalar");
      assert.equal(await session.execute("return history.length"), entries, url);
    }
    await session.waitForElement("main h1");
    assert.equal(await session.text(await session.findElement("main h1")), "Faturalar");
  } finally {
    await session.deleteSession();
  }
});

test("the menu-bar menu opens the MCP screen; app:navigate opens nothing outside its two routes", async () => {
  const session = await startSession({ keyring: true });
  try {
    await waitForPath(session, "/faturalar");
    // Events reach the page through its dispatcher, where the native side sends them.
    await session.execute(`window.__korvane.dispatch("app:navigate", "/ayarlar")`);
    await sleep(300);
    assert.equal(await pathname(session), "/faturalar");
    clickTrayItem(session, "Tümünü gör");
    await waitForPath(session, "/mcp");
    assert.equal(await session.text(await session.waitForElement("main h1")), "MCP");
  } finally {
    await session.deleteSession();
  }
});

test("a password typed just before Ctrl+Q is in the keyring after the program ended", async () => {
  const session = await startSession({ keyring: true });
  try {
    await waitForFrame(session);
    const id = await session.execute("return window.__korvaneStore().activeEntity.id");
    const pid = session.browserPid();
    const window = spawnSync("xdotool", ["search", "--onlyvisible", "--pid", String(pid)], { encoding: "utf8" })
      .stdout.trim()
      .split("\n")[0];
    assert.ok(window, "no window of Korvane");
    const typedAt = Date.now();
    // The delayed write of this password is due 500 ms later; the quit comes first.
    await session.execute(`void window.__korvaneStore().setCredentials(arguments[0], { password: "yeni-sifre-1" })`, [id]);
    spawnSync("xdotool", ["windowfocus", "--sync", window, "key", "--window", window, "ctrl+q"]);
    assert.ok(Date.now() - typedAt < 500, `Ctrl+Q came ${Date.now() - typedAt} ms after the password`);
    assert.ok(await processEnded(pid, 6000), "Korvane still runs after Ctrl+Q");
    assert.equal(vaultDocument(session)?.gibPasswords?.[id], "yeni-sifre-1");
  } finally {
    await session.deleteSession();
  }
});

test("a password an old version kept in local storage moves into the keyring at the next start", async () => {
  const session = await startSession({ keyring: true });
  try {
    await waitForFrame(session);
    await reloadWithLegacyPassword(session);
    await waitFor(() => vaultDocument(session)?.gibPasswords?.["legacy-1"] === "eski-sifre", "the password in the keyring");
    const [stored] = await storedEntities(session);
    assert.equal(stored.id, "legacy-1");
    assert.equal(stored.creds.username, "33333301");
    assert.equal("password" in stored.creds, false);
  } finally {
    await session.deleteSession();
  }
});

test("with the keyring locked the program starts, keeps the password and says why", async () => {
  const session = await startSession({ keyring: true });
  try {
    await waitForFrame(session);
    lockKeyring(session);
    await reloadWithLegacyPassword(session);
    await session.waitForElement("main [data-slot=screen]");
    const hint = await waitFor(
      () => session.execute(`return document.body.innerText.includes(arguments[0] + " " + arguments[1])`, [MIGRATION_FAILED, KEYCHAIN_HINT]),
      "the migration warning with the keyring hint",
    );
    assert.ok(hint);
    const [stored] = await storedEntities(session);
    assert.equal(stored.creds.password, "eski-sifre");
  } finally {
    await session.deleteSession();
  }
});

test("with a Secret Service that does not answer the frame is drawn at once and says it waits for the keyring; the data comes with the vault", async () => {
  let service;
  // The unlocked keyring of the session starts behind the silent service and takes the name once it goes.
  const session = await startSession({ keyring: true, onBus: async (env) => (service = await startSilentSecretService(env)) });
  try {
    const status = await session.waitForElement("[data-slot=keyring-wait] [role=status] h2", 15000);
    assert.equal(await session.text(status), "Anahtarlık bekleniyor");
    const words = await session.text(await session.findElement("[data-slot=keyring-wait] [role=status]"));
    assert.match(words, /sistemin anahtarlığını bekliyor/u);
    assert.match(words, /Pencere görünmüyorsa anahtarlığın kilidini sistemin parola yöneticisinden aç/u);
    // The frame's sections are drawn, not yet usable; no screen has data before the vault is read.
    const sections = await session.text(await session.findElement("[data-slot=keyring-wait] [data-slot=sidebar]"));
    assert.match(sections, /Faturalar[\s\S]*Ayarlar/u);
    assert.equal(await session.execute("return document.querySelector('main [data-slot=screen]')"), null);
    // The silent service goes: the bus fails the call it held, and the keyring behind it answers the next.
    service.stop();
    await waitForFrame(session);
    assert.equal(await session.execute("return document.querySelector('[data-slot=keyring-wait]')"), null);
  } finally {
    await session.deleteSession();
    service?.stop();
  }
});
