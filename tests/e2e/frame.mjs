// Waiting on the window frame of an end-to-end session: conditions polled until they hold, and the
// frame up with its store (offered to scripts under WebDriver as window.__korvaneStore()).
export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Resolves with read()'s first truthy value; fails naming what was awaited.
export async function waitFor(read, what, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await read();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

// The frame is up once the store has started and a screen is drawn.
export async function waitForFrame(session) {
  await session.waitForElement("main [data-slot=screen]", 15000);
  await waitFor(
    () => session.execute("try { return window.__korvaneStore().entities.length > 0 } catch { return false }"),
    "the store",
  );
}
