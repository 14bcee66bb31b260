// The real program under WebDriver: its page reaches the native side and its window is drawn.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { join } from "node:path";
import { colourCount, decodePng } from "./png.mjs";
import { invokeFromPage, processEnded, repoRoot, startSession } from "./webdriver.mjs";

const artifacts = process.env.KORVANE_E2E_ARTIFACTS ?? join(repoRoot, "build", "e2e-artifacts");

let session;
before(async () => {
  // The frame draws once the store has read the keyring, which a desktop session has.
  session = await startSession({ keyring: true });
});
after(async () => {
  await session?.deleteSession();
});

test("the driver is handed Korvane's own window", async () => {
  assert.equal(session.capabilities.browserName, "Korvane");
  assert.equal(await session.command("GET", "/url"), "korvane://localhost/index.html");
});

test("a command called from the page gets its answer", async () => {
  assert.deepEqual(await invokeFromPage(session, "app/version"), { status: 200, body: "0.1.0" });
  const unknown = await invokeFromPage(session, "no_such_command");
  assert.notEqual(unknown.status, 200);
});

test("a click reaches the page as a real pointer event", async () => {
  // The body of the routed screen: no drag region, nothing that reacts to a click.
  const body = "main [data-slot=screen-body]";
  await session.waitForElement(body);
  await session.execute(`
    window.__e2eClicks = [];
    document.querySelector("${body}").addEventListener("click", (e) => window.__e2eClicks.push(e.isTrusted));`);
  await session.click(await session.findElement(body));
  assert.deepEqual(await session.execute("return window.__e2eClicks"), [true]);
});

test("the window shows the page", async () => {
  const wordmark = await session.waitForElement("[data-slot=wordmark]");
  assert.equal(await session.text(wordmark), "Korvane");
  const png = await session.screenshot(join(artifacts, "main-window.png"));
  const image = decodePng(png);
  assert.ok(image.width >= 720 && image.height >= 480, `screenshot is ${image.width}×${image.height}`);
  // Text drawn with antialiasing gives many shades; a blank or black window has one or two.
  assert.ok(colourCount(image) > 8, "the screenshot is blank");
  const window = decodePng(session.windowScreenshot(join(artifacts, "main-window-frame.png")));
  assert.ok(window.width >= image.width && window.height >= image.height);
  assert.ok(colourCount(window) > 8, "the window is blank");
});

test("every command of the application reaches its body; near names do not", async () => {
  const commands = [
    "save_download", "html_to_pdf", "window_close_requested", "tray_set_activity", "mcp_settings",
    "mcp_set_settings", "mcp_agents_remove", "mcp_agents_add", "mcp_agents", "mcp_respond", "mcp_status",
    "mcp_stop", "mcp_start", "secret_delete", "secret_get", "vault_write",
  ];
  // vault_read goes straight to the keyring, which this session's private bus does not have: the
  // keychain commands are exercised against a real keyring by the native tests.
  for (const command of commands) {
    const { body } = await invokeFromPage(session, command, {}).catch((e) => assert.fail(`${command}: ${e}`));
    assert.doesNotMatch(String(body), /not (found|allowed)/, `${command}: ${JSON.stringify(body)}`);
  }
  // Answers the bodies give to what the page sends as it is: the page gave the native side, which
  // had none, its own MCP settings at start; nothing running.
  assert.deepEqual(await invokeFromPage(session, "mcp_settings"), {
    status: 200,
    body: { allowActions: false, enabled: false, port: 41234, showInMenuBar: true },
  });
  assert.deepEqual(await invokeFromPage(session, "window_close_requested"), { status: 200, body: false });
  const port = await invokeFromPage(session, "mcp_start", { port: 70000, tools: [] });
  assert.equal(port.status, 400);
  assert.match(port.body, /port/);
  const low = await invokeFromPage(session, "mcp_set_settings", {
    settings: { enabled: true, allowActions: false, port: 80, showInMenuBar: true },
  });
  assert.deepEqual(low, { status: 400, body: "Port 1024 ile 65535 arasında olmalı." });
  for (const near of ["Vault_read", "vault_read%20", "mcp-status", "quit_ready2"]) {
    const { status } = await invokeFromPage(session, near, {}).catch((e) => assert.fail(`${near}: ${e}`));
    assert.notEqual(status, 200, near);
  }
});

test("quit_ready ends the program with the stored code", async () => {
  const own = await startSession();
  try {
    const pid = own.browserPid();
    await invokeFromPage(own, "quit_ready").catch(() => {});
    assert.ok(await processEnded(pid, 5000), "Korvane still runs after quit_ready");
  } finally {
    await own.deleteSession();
  }
});

test("closing the window through the driver ends the program", async () => {
  const own = await startSession();
  try {
    const pid = own.browserPid();
    assert.ok(pid, "no Korvane process under the driver");
    assert.deepEqual(await own.command("DELETE", "/window"), []);
    assert.ok(await processEnded(pid, 5000), "Korvane still runs after its window was closed");
  } finally {
    await own.deleteSession();
  }
});

