// Start-up figures of the real program, each from a fresh home (no WebKit cache, no stored data):
// - window shown: from spawn until `xdotool search --onlyvisible --pid` finds its window;
// - first command answer: from spawn until a command called from the page is answered, through
//   the WebDriver session of a "--automation" start (the driver's own set-up is included, so
//   this is an upper bound; the page's own timeline from the same runs is printed beside it);
// - memory: PSS of Korvane and its WebKit processes (smaps_rollup), a while after the window shows,
//   per process; with --smaps, where each process's PSS sits (by mapping) in the last run;
// - the invoice list's first paint: the mark "korvane:invoice-list-painted" the page sets in the
//   first frame after the list is in, read through the automation start's page timeline as
//   milliseconds from the spawn;
// and all of it beside the floor, a bare WebKitGTK window (bench_bare_window: one window, one
// web view, a small local page whose list sets its mark the same way), started alternately with
// Korvane from fresh homes too.
// Usage: bench/startup/run [--runs N] [--settle-ms MS] [--smaps]
import { spawn, spawnSync } from "node:child_process";
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { parseArgs } from "node:util";
import { invokeFromPage, startKeyring, startPrivateBus, startSession } from "../../tests/e2e/webdriver.mjs";

const { values } = parseArgs({
  options: {
    runs: { type: "string", default: "5" },
    "settle-ms": { type: "string", default: "3000" },
    smaps: { type: "boolean", default: false },
  },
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

// PSS and private memory (USS) in kB of one process (0 when it is gone). PSS shares a library's
// pages among every process that maps them, so it moves with whatever else runs on the machine;
// the private part is the process's own.
function rollupKb(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, "m").exec(text)?.[1] ?? 0);
    return { pss: field("Pss"), private: field("Private_Clean") + field("Private_Dirty") };
  } catch {
    return { pss: 0, private: 0 };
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
    .map((p) => {
      const { pss, private: own } = rollupKb(p);
      return { pid: p, name: comm(p), kb: pss, privateKb: own };
    })
    .filter((row) => row.name === own || row.name.startsWith("WebKit"));
  return {
    rows,
    totalKb: rows.reduce((sum, row) => sum + row.kb, 0),
    privateKb: rows.reduce((sum, row) => sum + row.privateKb, 0),
    ...(values.smaps ? { places: rows.map((row) => ({ name: row.name, places: pssPlaces(row.pid) })) } : {}),
  };
}

// PSS in kB of one process by where it sits: each file mapped, the heap, the stacks, and anonymous
// memory split by its size (large private mappings are JavaScript heaps and thread stacks).
function pssPlaces(pid) {
  const places = new Map();
  let place = null;
  let text;
  try {
    text = readFileSync(`/proc/${pid}/smaps`, "utf8");
  } catch {
    return places;
  }
  for (const line of text.split("\n")) {
    const head = /^([0-9a-f]+)-([0-9a-f]+) \S+ \S+ \S+ \S+\s*(.*)$/.exec(line);
    if (head) {
      const sizeMb = (parseInt(head[2], 16) - parseInt(head[1], 16)) / 1048576;
      place = head[3] || (sizeMb >= 64 ? "[anon ≥ 64 MB]" : sizeMb >= 1 ? "[anon 1–64 MB]" : "[anon < 1 MB]");
      continue;
    }
    const pss = /^Pss:\s+(\d+) kB/.exec(line);
    if (pss && place !== null) places.set(place, (places.get(place) ?? 0) + Number(pss[1]));
  }
  return places;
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

// A normal start: window shown, then memory once it has settled. An unlocked keyring is on the
// bus, as on a user's desktop: without one the program waits for it and never shows its list.
async function normalStart() {
  const { home, env } = freshHome();
  env.XDG_RUNTIME_DIR = join(home, "run");
  mkdirSync(env.XDG_RUNTIME_DIR, { mode: 0o700 });
  const bus = await startPrivateBus(env);
  env.DBUS_SESSION_BUS_ADDRESS = bus.address;
  startKeyring(env);
  // Through the same shell as the bare window, so that both window times carry its start.
  const stamped = stampedStart(binary);
  const started = nowMs();
  const child = spawn(stamped.wrapper, [], { env, stdio: "ignore" });
  try {
    const shownMs = await untilShown(child, started, "Korvane");
    await sleep(settleMs);
    return { shownMs, memory: memory(child.pid) };
  } finally {
    await stopProgram(child);
    await bus.stop();
    rmSync(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 50 });
    rmSync(stamped.dir, { recursive: true, force: true });
  }
}

// The bare window: shown, its page's first paint, memory once settled, measured as Korvane's.
async function bareStart() {
  const { home, env } = freshHome();
  const bus = await startPrivateBus(env);
  env.DBUS_SESSION_BUS_ADDRESS = bus.address;
  const stamped = stampedStart(bareBinary);
  const started = nowMs();
  const child = spawn(stamped.wrapper, [barePage], { env, stdio: ["ignore", "pipe", "ignore"] });
  const reported = {};
  let pending = "";
  child.stdout.on("data", (chunk) => {
    const lines = (pending + String(chunk)).split("\n");
    pending = lines.pop();
    for (const line of lines) {
      const match = /^(navigation|paint|list) ([\d.]+)$/.exec(line);
      if (match) reported[match[1]] = Number(match[2]);
    }
  });
  try {
    const shownMs = await untilShown(child, started, "the bare window");
    await sleep(settleMs);
    const startedEpoch = stamped.spawnedAt();
    return {
      shownMs,
      navigationMs: reported.navigation === undefined ? null : reported.navigation - startedEpoch,
      paintMs: reported.paint === undefined ? null : reported.paint - startedEpoch,
      listMs: reported.list === undefined ? null : reported.list - startedEpoch,
      memory: memory(child.pid, comm(child.pid)),
    };
  } finally {
    await stopProgram(child);
    await bus.stop();
    rmSync(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 50 });
    rmSync(stamped.dir, { recursive: true, force: true });
  }
}

// A program started through a shell that writes the moment of its start (ms since the Unix
// epoch) just before it becomes the program: the page timelines of Korvane's driven start and
// of the bare window are both read against that moment.
function stampedStart(program) {
  const dir = mkdtempSync(join(tmpdir(), "korvane-bench-wrap-"));
  const stamp = join(dir, "spawned");
  const wrapper = join(dir, "program");
  writeFileSync(wrapper, `#!/bin/sh\ndate +%s%N > '${stamp}'\nexec '${program}' "$@"\n`);
  chmodSync(wrapper, 0o755);
  return {
    dir,
    wrapper,
    spawnedAt: () => Number(BigInt(readFileSync(stamp, "utf8").trim()) / 1000000n),
  };
}

// A "--automation" start through the driver.
async function automationStart() {
  const { dir, wrapper, spawnedAt: readSpawn } = stampedStart(binary);
  const session = await startSession({ binary: wrapper, keyring: true });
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
    const spawnedAt = readSpawn();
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
console.log(`bare page navigation started (ms)      ${summary(bare.map((r) => r.navigationMs))}`);
console.log(`bare page first contentful paint (ms)  ${summary(bare.map((r) => r.paintMs))}`);
console.log(`automation start (ms from spawn):`);
console.log(`  page navigation started               ${summary(automated.map((r) => r.navigationMs))}`);
console.log(`  page DOMContentLoaded                 ${summary(automated.map((r) => r.domReadyMs))}`);
console.log(`  page first contentful paint           ${summary(automated.map((r) => r.firstPaintMs))}`);
console.log(`  invoice list painted (${LIST_MARK}) ${summary(automated.map((r) => r.listPaintMs))}`);
console.log(`  WebDriver session ready               ${summary(automated.map((r) => r.sessionMs))}`);
console.log(`  first command answer (app/version)    ${summary(automated.map((r) => r.answerMs))}`);
console.log(`bare page list mark (ms from spawn)     ${summary(bare.map((r) => r.listMs))}`);
console.log(`memory after start, ${settleMs} ms after the window showed (PSS, MB):`);
// The bare window's own process is listed as "the program", beside Korvane's.
const processName = (row, own) => (row.name === own ? "the program" : row.name);
function memoryRows(label, results, own) {
  console.log(`  ${label}`);
  const names = [...new Set(results.flatMap((r) => r.memory.rows.map((row) => processName(row, own))))];
  for (const name of names) {
    const kb = (r) => r.memory.rows.filter((row) => processName(row, own) === name).reduce((sum, row) => sum + row.kb, 0);
    console.log(`    ${name.padEnd(34)} ${summary(results.map((r) => kb(r) / 1024))}`);
  }
  console.log(`    ${"total".padEnd(34)} ${summary(results.map((r) => r.memory.totalKb / 1024))}`);
  console.log(`    ${"total private (USS)".padEnd(34)} ${summary(results.map((r) => r.memory.privateKb / 1024))}`);
}
memoryRows("Korvane", normal, "Korvane");
memoryRows("bare window", bare, "bench_bare_wind");
if (values.smaps) {
  const show = (label, result) => {
    for (const { name, places } of result.memory.places) {
      const top = [...places].sort((a, b) => b[1] - a[1]).slice(0, 14);
      console.log(`  where the PSS sits, ${label}, ${name} (last run, MB):`);
      for (const [place, kb] of top) console.log(`    ${(kb / 1024).toFixed(1).padStart(7)}  ${place}`);
    }
  };
  show("Korvane", normal.at(-1));
  show("bare window", bare.at(-1));
}
const listPaint = median(automated.map((r) => r.listPaintMs));
console.log("against the bare window (medians):");
console.log(`  window shown                          ${ratio(median(normal.map((r) => r.shownMs)), median(bare.map((r) => r.shownMs)), 1.3)}`);
console.log(`  list first paint vs bare list mark    ${ratio(listPaint, median(bare.map((r) => r.listMs)), 1.5)}`);
console.log(`  PSS of all processes                 ${ratio(median(normal.map((r) => r.memory.totalKb)), median(bare.map((r) => r.memory.totalKb)), 1.2)}`);
console.log(`  private memory (USS), for reference   ${(median(normal.map((r) => r.memory.privateKb)) / median(bare.map((r) => r.memory.privateKb))).toFixed(2)}×`);
