// What the journeys do as a user does it: find a screen through the sidebar, type into a field,
// press a button by its text, wait for a text to show, and press a key into the X window.
import { spawnSync } from "node:child_process";
import { sleep, waitFor } from "./frame.mjs";

export { sleep, waitFor };

export const bodyText = (session) => session.execute("return document.body.innerText");

export const waitForText = (session, text, timeoutMs = 20000) =>
  waitFor(async () => (await bodyText(session)).includes(text), JSON.stringify(text), timeoutMs);

export async function open(session, path) {
  const link = await session.waitForElement(`a[data-slot=sidebar-menu-button][href$='${path}']`, 20000);
  await session.click(link);
  await waitFor(async () => (await session.execute("return location.pathname")) === path, `the path ${path}`);
}

// Clicks what the XPath finds once it takes clicks: popups open and close with a short animation.
export async function clickXpath(session, xpath, what = xpath, timeoutMs = 20000) {
  await waitFor(
    async () => {
      try {
        const element = await session.findElement(xpath, "xpath");
        // A click lands where the element is when it is sent: a toast or a popup still sliding
        // in would be missed, so wait until its box holds still.
        const before = JSON.stringify(await session.rect(element));
        await sleep(120);
        if (JSON.stringify(await session.rect(element)) !== before) return false;
        await session.click(element);
        return true;
      } catch (error) {
        if (!/no such element|not interactable|intercepted|stale/u.test(String(error?.message ?? error))) throw error;
        return false;
      }
    },
    what,
    timeoutMs,
  );
}

export const clickButton = (session, text, timeoutMs) =>
  clickXpath(session, `//button[normalize-space(.)=${JSON.stringify(text)}]`, `the button ${text}`, timeoutMs);

// Sets a field's value the way typing does, so React sees the change, then leaves the field.
export async function typeInto(session, selector, value) {
  await waitFor(
    () => session.execute("const el = document.querySelector(arguments[0]); return !!el && !el.disabled", [selector]),
    selector,
  );
  await session.execute(
    `const [selector, value] = arguments;
     const field = document.querySelector(selector);
     field.focus();
     Object.getOwnPropertyDescriptor(Object.getPrototypeOf(field), "value").set.call(field, value);
     field.dispatchEvent(new Event("input", { bubbles: true }));
     field.blur();`,
    [selector, value],
  );
}

// The field whose label begins with the text, as a CSS selector of its id.
export async function labelled(session, label) {
  const id = await waitFor(
    () =>
      session.execute(
        `const label = [...document.querySelectorAll("label")].find((l) => l.textContent.trim().startsWith(arguments[0]));
         return label?.htmlFor || null;`,
        [label],
      ),
    `the field ${label}`,
  );
  return `[id=${JSON.stringify(id)}]`;
}

export const store = (session, expression) =>
  session.execute(`const store = window.__korvaneStore(); return ${expression};`);

// The visible X window of the session's program, or "" when there is none.
export function windowOf(pid) {
  const found = spawnSync("xdotool", ["search", "--onlyvisible", "--pid", String(pid)], { encoding: "utf8" });
  return found.status === 0 ? (found.stdout.trim().split("\n")[0] ?? "") : "";
}

export function pressIntoWindow(session, keys) {
  const window = windowOf(session.browserPid());
  if (!window) throw new Error("no visible window of Korvane");
  spawnSync("xdotool", ["windowfocus", "--sync", window, "key", "--window", window, keys]);
}

// Runs one step of a journey; a failure names the step it happened in.
export async function step(t, name, run) {
  try {
    await run();
  } catch (error) {
    error.message = `step "${name}": ${error.message}`;
    throw error;
  }
  t.diagnostic(`done: ${name}`);
}
