// Start-up figures of the real program, each from a fresh home (no WebKit cache, no stored data):
// - window shown: from spawn until `xdotool search --onlyvisible --pid` finds its window;
// - first command answer: from spawn until a command called from the page is answered, through
//   the WebDriver session of a "--automation" start (the driver's own set-up is included, so
//   this is an upper bound; the page's own timeline from the same runs is printed beside it);
// - memory: PSS of Korvane and its WebKit processes (smaps_rollup), a while after the window shows;
// - the invoice list's first paint: the mark "korvane:invoice-list-painted" the page sets (read
//   through the automation start's page timeline); first contentful paint when it is absent;
// and all of it beside the floor, a bare WebKitGTK window (bench_bare_window: one window, one
// web view, a small local page), started alternately with Korvane from fresh homes too.
// Usage: bench/startup/run [--runs N] [--settle-ms MS]
import { spawn, spawnSync } from "node:child_process";
import { chmodSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { parseArgs } from "node:util";
import { invokeFromPage, startPrivateBus, startSession } from "../../tests/e2e/webdriver.mjs";

const { values } = parseArgs({
  options: { runs: { type: "string", default: "5" }, "settle-ms": { type: "string", default: "3000" } },
});
const runs = Number(values.runs);
const settleMs = Number(values["settle-ms"]);
const binary = join(process.env.KORVANE_BUILD_DIR ?? "build", "bin", "Korvane");
const bareBinary = join(process.env.KORVANE_BUILD_DIR ?? "build", "bench", "bench_bare_window");
const barePage = new URL("./bare_page.html", import.meta.url).pathname;
const LIST_MARK = "korvane:invoice-list-painted";
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const nowMs = () => Number(process.hrtime.bigint()) / 1e6;

function freshHome() {
  const home = mkdtempSync(join(tmpdir(), "korvane-bench-"));
  return {
    home,
    env: {
      ...process.env,
      HOME: home,
      XDG_DATA_HOME: join(home, ".local/share"),
      XDG_CONFIG_HOME: join(home, ".config"),
      XDG_CACHE_HOME: join(home, ".cache"),
      WEBKIT_DISABLE_DMABUF_RENDERER: "1",
      NO_AT_BRIDGE: "1",
      GDK_BACKEND: "x11",
    },
  };
}

function childrenOf(pid) {
  const found = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      if (Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]) === pid) found.push(Number(entry));
    } catch {
      // Ended meanwhile.
    }
  }
  return found;
}

function descendantsOf(pid) {
  return childrenOf(pid).flatMap((child) => [child, ...descendantsOf(child)]);
}

// PSS in kB of one process (0 when it is gone).
function pssKb(pid) {
  try {
    const match = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"));
    return match ? Number(match[1]) : 0;
  } catch {
    return 0;
  }
}

function comm(pid) {
  try {
    return readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return "?";
  }
}

// The program and its WebKit processes (helpers such as the accessibility bus are not ours).
function memory(pid, own = "Korvane") {
  const rows = [pid, ...descendantsOf(pid)]
    .map((p) => ({ name: comm(p), kb: pssKb(p) }))
    .filter((row) => row.name === own || row.name.startsWith("WebKit"));
  return { rows, totalKb: rows.reduce((sum, row) => sum + row.kb, 0) };
}

function windowShown(pid) {
  const result = spawnSync("xdotool", ["search", "--onlyvisible", "--pid", String(pid)], { encoding: "utf8" });
  return result.status === 0 && result.stdout.trim() !== "";
}

// Milliseconds from started until the program's window is mapped.
async function untilShown(child, started, what) {
  for (const deadline = started + 20000; nowMs() < deadline; await sleep(2)) {
    if (windowShown(child.pid)) return nowMs() - started;
    if (child.exitCode !== null) throw new Error(`${what} ended with ${child.exitCode}`);
  }
  throw new Error(`no window of ${what} within 20 s`);
}

async function stopProgram(child) {
  const pids = [child.pid, ...descendantsOf(child.pid)];
  child.kill("SIGTERM");
  await new Promise((resolve) => (child.exitCode !== null ? resolve() : child.once("exit", resolve)));
  const running = (p) => {
    try {
      process.kill(p, 0);
      return true;
    } catch {
      return false;
    }
  };
  for (const deadline = Date.now() + 3000; Date.now() < deadline; await sleep(20)) if (!pids.some(running)) return;
  for (const p of pids.filter(running)) {
    try {
      process.kill(p, "SIGKILL");
    } catch {
      // Ended meanwhile.
    }
  }
}

// A normal start: window shown, then memory once it has settled.
async function normalStart() {
  const { home, env } = freshHome();
  const bus = await startPrivateBus(env);
  env.DBUS_SESSION_BUS_ADDRESS = bus.address;
  const started = nowMs();
  const child = spawn(binary, [], { env, stdio: "ignore" });
  try {
    const shownMs = await untilShown(child, started, "Korvane");
    await sleep(settleMs);
    return { shownMs, memory: memory(child.pid) };
  } finally {
    await stopProgram(child);
    await bus.stop();
    rmSync(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 50 });
  }
}

// The bare window: shown, its page's first paint, memory once settled, measured as Korvane's.
async function bareStart() {
  const { home, env } = freshHome();
  const bus = await startPrivateBus(env);
  env.DBUS_SESSION_BUS_ADDRESS = bus.address;
  const started = nowMs();
  const startedEpoch = Date.now();
  const child = spawn(bareBinary, [barePage], { env, stdio: ["ignore", "pipe", "ignore"] });
  let paintEpoch = null;
  child.stdout.on("data", (chunk) => {
    const match = /paint ([\d.]+)/.exec(String(chunk));
    if (match) paintEpoch = Number(match[1]);
  });
  try {
    const shownMs = await untilShown(child, started, "the bare window");
    await sleep(settleMs);
    return {
      shownMs,
      paintMs: paintEpoch === null ? null : paintEpoch - startedEpoch,
      memory: memory(child.pid, comm(child.pid)),
    };
  } finally {
    await stopProgram(child);
    await bus.stop();
    rmSync(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 50 });
  }
}

// A "--automation" start through the driver; the wrapper stamps the moment of the spawn.
async function automationStart() {
  const dir = mkdtempSync(join(tmpdir(), "korvane-bench-wrap-"));
  const stamp = join(dir, "spawned");
  const wrapper = join(dir, "korvane");
  writeFileSync(wrapper, `#!/bin/sh\ndate +%s%N > '${stamp}'\nexec '${binary}' "$@"\n`);
  chmodSync(wrapper, 0o755);
  const session = await startSession({ binary: wrapper });
  try {
    const readyAt = Date.now();
    let answeredAt = null;
    for (const deadline = Date.now() + 20000; Date.now() < deadline; ) {
      const answer = await invokeFromPage(session, "app/version");
      if (answer.status === 200) {
        answeredAt = Date.now();
        break;
      }
    }
    const spawnedAt = Number(BigInt(readFileSync(stamp, "utf8").trim()) / 1000000n);
    // The first paint may come after the first answer: wait for its entry a little.
    const page = await session.executeAsync(`
      const done = arguments[arguments.length - 1];
      const started = Date.now();
      const look = () => {
        const nav = performance.getEntriesByType("navigation")[0];
        const paint = performance.getEntriesByType("paint").find((e) => e.name === "first-contentful-paint");
        const list = performance.getEntriesByName("${LIST_MARK}")[0];
        if ((!paint || !list) && Date.now() - started < 3000) return setTimeout(look, 10);
        done({ origin: performance.timeOrigin, dcl: nav ? nav.domContentLoadedEventEnd : null,
               fcp: paint ? paint.startTime : null, list: list ? list.startTime : null });
      };
      look();`);
    return {
      sessionMs: readyAt - spawnedAt,
      answerMs: answeredAt === null ? null : answeredAt - spawnedAt,
      navigationMs: page.origin - spawnedAt,
      domReadyMs: page.dcl === null ? null : page.origin + page.dcl - spawnedAt,
      firstPaintMs: page.fcp === null ? null : page.origin + page.fcp - spawnedAt,
      listPaintMs: page.list === null ? null : page.origin + page.list - spawnedAt,
    };
  } finally {
    await session.deleteSession();
    rmSync(dir, { recursive: true, force: true });
  }
}

function summary(values) {
  const sorted = values.filter((v) => v !== null).sort((a, b) => a - b);
  if (sorted.length === 0) return "n/a";
  const median = sorted[Math.floor(sorted.length / 2)];
  const f = (v) => v.toFixed(0);
  const each = values.map((v) => (v === null ? "-" : f(v))).join(" ");
  return `median ${f(median)}  min ${f(sorted[0])}  max ${f(sorted[sorted.length - 1])}  (${each})`;
}

const median = (values) => {
  const sorted = values.filter((v) => v !== null).sort((a, b) => a - b);
  return sorted.length ? sorted[Math.floor(sorted.length / 2)] : null;
};
const ratio = (a, b, target) =>
  a === null || b === null ? "n/a" : `${(a / b).toFixed(2)}× (target ≤ ${target}×)`;

const normal = [];
const automated = [];
const bare = [];
for (let i = 0; i < runs; ++i) {
  bare.push(await bareStart());
  normal.push(await normalStart());
  automated.push(await automationStart());
}

console.log(`Korvane start-up, ${runs} runs each, alternating with a bare WebKitGTK window, fresh home per run (${binary})`);
console.log(`normal start, window mapped (ms)       ${summary(normal.map((r) => r.shownMs))}`);
console.log(`bare window, window mapped (ms)        ${summary(bare.map((r) => r.shownMs))}`);
console.log(`bare page first contentful paint (ms)  ${summary(bare.map((r) => r.paintMs))}`);
console.log(`automation start (ms from spawn):`);
console.log(`  page navigation started               ${summary(automated.map((r) => r.navigationMs))}`);
console.log(`  page DOMContentLoaded                 ${summary(automated.map((r) => r.domReadyMs))}`);
console.log(`  page first contentful paint           ${summary(automated.map((r) => r.firstPaintMs))}`);
console.log(`  invoice list painted (${LIST_MARK}) ${summary(automated.map((r) => r.listPaintMs))}`);
console.log(`  WebDriver session ready               ${summary(automated.map((r) => r.sessionMs))}`);
console.log(`  first command answer (app/version)    ${summary(automated.map((r) => r.answerMs))}`);
console.log(`memory after start, ${settleMs} ms after the window showed (PSS, MB):`);
const names = [...new Set(normal.flatMap((r) => r.memory.rows.map((row) => row.name)))];
for (const name of names) {
  const kb = (r) => r.memory.rows.filter((row) => row.name === name).reduce((sum, row) => sum + row.kb, 0);
  const per = normal.map((r) => kb(r) / 1024);
  console.log(`  ${name.padEnd(36)} ${summary(per)}`);
}
console.log(`  ${"total".padEnd(36)} ${summary(normal.map((r) => r.memory.totalKb / 1024))}`);
console.log(`  ${"bare window total".padEnd(36)} ${summary(bare.map((r) => r.memory.totalKb / 1024))}`);
const listPaint = median(automated.map((r) => r.listPaintMs));
console.log("against the bare window (medians):");
console.log(`  window shown                          ${ratio(median(normal.map((r) => r.shownMs)), median(bare.map((r) => r.shownMs)), 1.3)}`);
console.log(
  `  list first paint vs bare first paint  ${ratio(listPaint ?? median(automated.map((r) => r.firstPaintMs)), median(bare.map((r) => r.paintMs)), 1.5)}` +
    (listPaint === null ? `  (no ${LIST_MARK} mark: first contentful paint used)` : ""),
);
console.log(`  PSS of all processes                 ${ratio(median(normal.map((r) => r.memory.totalKb)), median(bare.map((r) => r.memory.totalKb)), 1.2)}`);
