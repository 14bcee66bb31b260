// The real program under WebDriver: its page reaches the native side and its window is drawn.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { join } from "node:path";
import { colourCount, decodePng } from "./png.mjs";
import { invokeFromPage, processEnded, repoRoot, startSession } from "./webdriver.mjs";

const artifacts = process.env.KORVANE_E2E_ARTIFACTS ?? join(repoRoot, "build", "e2e-artifacts");

let session;
before(async () => {
  session = await startSession();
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
  await session.waitForElement("[data-slot=empty-state] h2");
  await session.execute(`
    window.__e2eClicks = [];
    document.querySelector("[data-slot=empty-state] h2").addEventListener("click", (e) => window.__e2eClicks.push(e.isTrusted));`);
  await session.click(await session.findElement("[data-slot=empty-state] h2"));
  assert.deepEqual(await session.execute("return window.__e2eClicks"), [true]);
});

test("the window shows the page", async () => {
  const heading = await session.waitForElement("[data-slot=empty-state] h2");
  assert.equal(await session.text(heading), "Korvane");
  const png = await session.screenshot(join(artifacts, "main-window.png"));
  const image = decodePng(png);
  assert.ok(image.width >= 720 && image.height >= 480, `screenshot is ${image.width}×${image.height}`);
  // Text drawn with antialiasing gives many shades; a blank or black window has one or two.
  assert.ok(colourCount(image) > 8, "the screenshot is blank");
  const window = decodePng(session.windowScreenshot(join(artifacts, "main-window-frame.png")));
  assert.ok(window.width >= image.width && window.height >= image.height);
  assert.ok(colourCount(window) > 8, "the window is blank");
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

