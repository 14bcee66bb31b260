// The MCP screen in the real program: "Ekle" writes an agent client's configuration (with a backup
// of the file that was there) and says so; the activity log pages by 20; an agent's input that
// looks like markup stays text.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { sleep, waitFor, waitForFrame } from "./frame.mjs";
import { screenshotOnFailure } from "./sim.mjs";
import { invokeFromPage, startSession } from "./webdriver.mjs";

const until = (what, check, timeoutMs) => waitFor(check, what, timeoutMs);

const HOSTILE = `<img src=x onerror="window.__korvanePwned=1">`;
const CURSOR_OLD = `{\n  // the user's own server stays\n  "mcpServers": {\n    "other": { "command": "/usr/bin/other" }\n  }\n}\n`;

// Newest first, as the log keeps them; the newest carries the hostile input.
function activityRows() {
  return Array.from({ length: 45 }, (_, i) => ({
    ok: true,
    result: `${i} müşteri`,
    summary: `çağrı ${i}`,
    at: new Date(Date.UTC(2026, 11, 26, 10, 0, 45 - i)).toISOString(),
    id: `${1798279200000 + i}-${i}`,
    ...(i === 0 ? { input: JSON.stringify({ query: HOSTILE }, null, 2) } : {}),
    tool: "list_customers",
  }));
}

let session;
let home;

before(async () => {
  session = await startSession({ keyring: true });
  home = session.home;
  mkdirSync(join(home, ".cursor"), { recursive: true });
  writeFileSync(join(home, ".cursor/mcp.json"), CURSOR_OLD);
  await waitForFrame(session);
  // The log as an earlier run left it: the store reads it when the page starts.
  await session.execute(`localStorage.setItem("korvane-mcp-activity", arguments[0]); location.replace("/mcp");`, [
    JSON.stringify(activityRows()),
  ]);
  await until(
    "the MCP screen",
    async () => (await session.execute(`return document.querySelector("[data-slot=screen-header] h1")?.textContent ?? null`)) === "MCP",
    20000,
  );
});
after(async () => {
  await session?.deleteSession();
});
screenshotOnFailure(() => session);

const xpath = (path) => session.findElement(path, "xpath");
// A toast in the corner may lie over a button at the bottom of the view: bring it to the middle.
async function click(path) {
  const element = await xpath(path);
  await session.execute(`arguments[0].scrollIntoView({ block: "center" })`, [{ "element-6066-11e4-a52e-4f735466cecf": element }]);
  await session.click(element);
}

test("Ekle for an agent client writes its configuration and its backup, and shows the toast", async () => {
  const ekle = `//div[@data-slot='settings-row'][.//span[normalize-space()='Cursor']]//button[normalize-space()='Ekle']`;
  // Adding waits for the status that names the bridge.
  await until("Ekle to be enabled", async () => {
    try {
      return (await session.execute(`return document.evaluate(arguments[0], document, null, 9, null).singleNodeValue?.disabled === false`, [ekle]));
    } catch {
      return false;
    }
  });
  await click(ekle);
  await until("the toast", async () => {
    try {
      return await xpath(`//*[@data-sonner-toast][.//*[normalize-space()='Korvane eklendi']]`);
    } catch {
      return undefined;
    }
  });
  const toast = await session.execute(`return document.querySelector("[data-sonner-toast]").textContent`);
  assert.match(toast, /Cursor yeniden açılınca Korvane’yi görür\./u);

  const written = readFileSync(join(home, ".cursor/mcp.json"), "utf8");
  assert.match(written, /the user's own server stays/u);
  assert.match(written, /"other"/u);
  const status = (await invokeFromPage(session, "mcp_status")).body;
  assert.equal(status.bridgeFound, true);
  assert.ok(written.includes(`"command": ${JSON.stringify(status.bridgePath)}`), written);
  assert.equal(readFileSync(join(home, ".cursor/mcp.json.korvane.bak"), "utf8"), CURSOR_OLD);
  // The session's home is no /home/… one: the row still writes it as "~".
  const shown = await session.execute(
    `return document.evaluate(arguments[0], document, null, 9, null).singleNodeValue?.textContent ?? null`,
    [`//div[@data-slot='settings-row'][.//span[normalize-space()='Cursor']]//code`],
  );
  assert.equal(shown, "~/.cursor/mcp.json");

  await until("the row to read Ekli", async () => {
    try {
      return await xpath(`//div[@data-slot='settings-row'][.//span[normalize-space()='Cursor']]//button[normalize-space()='Kaldır']`);
    } catch {
      return undefined;
    }
  });
});

test("Ekle for a client with no configuration creates it without a backup", async () => {
  const ekle = `//div[@data-slot='settings-row'][.//span[normalize-space()='Windsurf']]//button[normalize-space()='Ekle']`;
  await click(`//summary[.//span[normalize-space()='Diğer uygulamalar']]`);
  await click(ekle);
  const file = join(home, ".codeium/windsurf/mcp_config.json");
  await until("the new file", () => existsSync(file));
  assert.equal(JSON.parse(readFileSync(file, "utf8")).mcpServers.korvane.args.length, 0);
  assert.equal(existsSync(`${file}.korvane.bak`), false);
});

test("45 activity rows page as 20, 40 and 45", async () => {
  const count = () => session.execute(`return document.querySelectorAll("[data-slot=activity-entry]").length`);
  assert.equal(await count(), 20);
  const more = `//button[normalize-space()='Daha fazla göster']`;
  // The list ends the page, where the toasts of the tests before lie over its buttons.
  await until("the toasts to go", async () => (await session.execute(`return document.querySelector("[data-sonner-toast]") === null`)));
  await click(more);
  await until("40 rows", async () => (await count()) === 40);
  await click(more);
  await until("45 rows", async () => (await count()) === 45);
  await assert.rejects(xpath(more));
});

test("an input holding markup shows as text and no handler runs", async () => {
  await click(`(//div[@data-slot='activity-entry'])[1]//summary`);
  const shown = await session.execute(`return document.querySelector("[data-slot=activity-input]").textContent`);
  assert.ok(shown.includes(HOSTILE.replaceAll('"', '\\"')), shown);
  await sleep(300);
  const page = await session.execute(
    `return { images: document.querySelectorAll("[data-slot=screen] img").length, pwned: window.__korvanePwned ?? null }`,
  );
  assert.deepEqual(page, { images: 0, pwned: null });
});
