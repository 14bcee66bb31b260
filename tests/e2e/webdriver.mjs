// Drives the real Korvane through WebKitWebDriver for end-to-end tests.
//
// Each session gets its own driver on a free loopback port, its own private session bus and a
// throw-away home, so sessions never meet each other, the user's files or a running Korvane.
// The display is the caller's (DISPLAY; scripts/test provides a virtual one).
import { spawn, spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
export const repoRoot = join(here, "..", "..");
const defaultBinary = join(process.env.KORVANE_BUILD_DIR ?? join(repoRoot, "build"), "bin", "Korvane");

// The key under which WebDriver passes element references.
const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

const KEEP_PAINTING = `
  if (!window.__korvaneE2ePaint) {
    const dot = document.createElement("div");
    dot.style.cssText = "position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none";
    document.documentElement.append(dot);
    let flip = false;
    const state = { dot, frame: 0 };
    const tick = () => {
      flip = !flip;
      dot.style.backgroundColor = flip ? "rgba(0,0,0,0)" : "rgba(255,255,255,0)";
      state.frame = requestAnimationFrame(tick);
    };
    window.__korvaneE2ePaint = state;
    tick();
  }`;
const STOP_PAINTING = `
  const state = window.__korvaneE2ePaint;
  if (state) {
    cancelAnimationFrame(state.frame);
    state.dot.remove();
    delete window.__korvaneE2ePaint;
  }`;

// Set in the environment of everything a session starts.
const MARKER = "KORVANE_E2E_SESSION";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export async function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// A child whose output is kept for the failure message.
function launch(command, args, env) {
  const child = spawn(command, args, { env, stdio: ["ignore", "pipe", "pipe"] });
  const output = [];
  const stdout = [];
  const keep = (chunk) => {
    output.push(chunk.toString());
    if (output.length > 400) output.shift();
  };
  child.stdout.on("data", (chunk) => {
    if (stdout.length < 16) stdout.push(chunk.toString());
    keep(chunk);
  });
  child.stderr.on("data", keep);
  const exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  return { child, output, stdout, exited };
}

async function stop(proc, graceMs = 2000) {
  if (!proc || proc.child.exitCode !== null || proc.child.signalCode !== null) return;
  proc.child.kill("SIGTERM");
  const ended = await Promise.race([proc.exited.then(() => true), sleep(graceMs).then(() => false)]);
  if (!ended) {
    proc.child.kill("SIGKILL");
    await proc.exited;
  }
}

// A private session bus for a program started without the driver: { address, stop() }.
export async function startPrivateBus(env = process.env) {
  const { bus, address } = await startBus(env);
  return { address, stop: () => stop(bus) };
}

// A private session bus: a single-instance program must not find another test's copy.
async function startBus(env) {
  const bus = launch("dbus-daemon", ["--session", "--nofork", "--print-address=1"], env);
  for (let waited = 0; waited < 5000; waited += 20) {
    // The address is the first line on stdout; warnings go to stderr.
    const printed = bus.stdout.join("");
    if (printed.includes("\n")) return { bus, address: printed.split("\n")[0].trim() };
    if (bus.child.exitCode !== null) break;
    await sleep(20);
  }
  await stop(bus);
  throw new Error(`dbus-daemon did not start: ${bus.output.join("")}`);
}

// An unlocked gnome-keyring on the session's bus, as a user's desktop has: the program keeps its
// passwords there. Its login keyring lives in the session's home, so a later session with the
// same home finds what an earlier one stored.
export function startKeyring(env) {
  for (const args of [["--unlock"], ["--start"]]) {
    const started = spawnSync("gnome-keyring-daemon", [...args, "--components=secrets"], {
      env,
      // A non-empty password on stdin creates and unlocks the login keyring without a prompt.
      input: args[0] === "--unlock" ? "korvane-test\n" : undefined,
      encoding: "utf8",
      timeout: 10000,
    });
    if (started.status !== 0) throw new Error(`gnome-keyring-daemon ${args[0]} failed: ${started.stderr}`);
  }
}

class WebDriverError extends Error {
  constructor(method, path, status, value) {
    super(`${method} ${path} → ${status} ${value?.error ?? ""}: ${value?.message ?? JSON.stringify(value)}`);
    this.status = status;
    this.error = value?.error;
  }
}

// No single driver command may hang a test run.
const REQUEST_TIMEOUT_MS = 30000;

async function request(base, method, path, body) {
  const response = await fetch(base + path, {
    method,
    signal: AbortSignal.timeout(REQUEST_TIMEOUT_MS),
    headers: body === undefined ? {} : { "Content-Type": "application/json; charset=utf-8" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  let parsed;
  try {
    parsed = JSON.parse(text);
  } catch {
    throw new WebDriverError(method, path, response.status, { message: text });
  }
  if (!response.ok) throw new WebDriverError(method, path, response.status, parsed.value);
  return parsed.value;
}

// Processes whose parent is pid, read from /proc.
function childrenOf(pid) {
  const found = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      // The command name is in parentheses and may hold spaces; the parent pid follows the state.
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      if (Number(fields[1]) === pid) found.push(Number(entry));
    } catch {
      // The process ended while we looked.
    }
  }
  return found;
}

function alive(pid) {
  try {
    // A zombie has ended; only its parent's wait is missing.
    return readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1]?.[0] !== "Z";
  } catch {
    return false;
  }
}

async function awaitEnd(pids, timeoutMs) {
  for (const deadline = Date.now() + timeoutMs; Date.now() < deadline; await sleep(25))
    if (!pids.some(alive)) return;
  for (const pid of pids.filter(alive)) {
    try {
      process.kill(pid, "SIGKILL");
    } catch {
      // Ended meanwhile.
    }
  }
}

// Live processes carrying the session's marker in their environment, found through /proc:
// WebKit's processes keep it even when their parent has ended.
function markedProcesses(marker, exclude = []) {
  const wanted = Buffer.from(`${MARKER}=${marker}\0`);
  const own = new Set(exclude);
  const found = [];
  for (const entry of readdirSync("/proc")) {
    const pid = Number(entry);
    if (!/^\d+$/.test(entry) || own.has(pid) || pid === process.pid) continue;
    try {
      if (readFileSync(`/proc/${entry}/environ`).includes(wanted) && alive(pid))
        found.push({ pid, name: readFileSync(`/proc/${entry}/comm`, "utf8").trim() });
    } catch {
      // Ended, or not ours to read.
    }
  }
  return found;
}

export class Session {
  constructor(fields) {
    Object.assign(this, fields);
  }

  #path(suffix) {
    return `/session/${this.id}${suffix}`;
  }

  command(method, suffix, body) {
    return request(this.base, method, this.#path(suffix), body);
  }

  // Runs script in the page; it ends by calling its last argument with the result.
  executeAsync(script, args = []) {
    return this.command("POST", "/execute/async", { script, args });
  }

  // Runs script in the page and returns what it returns.
  execute(script, args = []) {
    return this.command("POST", "/execute/sync", { script, args });
  }

  // An element reference for a CSS selector (or another WebDriver locator strategy).
  async findElement(selector, using = "css selector") {
    const value = await this.command("POST", "/element", { using, value: selector });
    return value[ELEMENT];
  }

  // Waits until the selector matches, for pages that render after load.
  async waitForElement(selector, timeoutMs = 5000) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      try {
        return await this.findElement(selector);
      } catch (error) {
        if (error.error !== "no such element" || Date.now() > deadline) throw error;
        await sleep(50);
      }
    }
  }

  async click(element) {
    await this.command("POST", `/element/${element}/click`, {});
  }

  // The element's box in page pixels: {x, y, width, height}.
  rect(element) {
    return this.command("GET", `/element/${element}/rect`);
  }

  text(element) {
    return this.command("GET", `/element/${element}/text`);
  }

  // A PNG of the window's page, written to file; returns the bytes.
  async screenshot(file) {
    // WebKit answers a screenshot only after the page's next paint, and a page at rest never
    // paints again: keep one invisible pixel repainting while the shot is taken.
    await this.execute(KEEP_PAINTING);
    let base64;
    try {
      base64 = await this.command("GET", "/screenshot");
    } finally {
      await this.execute(STOP_PAINTING).catch(() => {});
    }
    const png = Buffer.from(base64, "base64");
    mkdirSync(dirname(file), { recursive: true });
    writeFileSync(file, png);
    return png;
  }

  // Every live process the program started, Korvane and its WebKit processes among them, as
  // { pid, name }.
  programProcesses() {
    return markedProcesses(this.marker, [this.driver.child.pid, this.bus.bus.child.pid]);
  }

  // A PNG of the whole X window (the window buttons over the page among it), taken by the
  // display server rather than WebKit; returns the bytes.
  windowScreenshot(file) {
    const pid = this.browserPid();
    if (pid === null) throw new Error("Korvane is not running");
    // A busy display server can answer the search late; ask again for a few seconds.
    let id = "";
    for (let attempt = 0; attempt < 50 && !id; attempt++) {
      const found = spawnSync("xdotool", ["search", "--onlyvisible", "--pid", String(pid)], { encoding: "utf8" });
      if (found.status === 0) id = found.stdout.trim().split("\n")[0] ?? "";
      if (!id) spawnSync("sleep", ["0.1"]);
    }
    if (!id) throw new Error("no visible window of Korvane");
    mkdirSync(dirname(file), { recursive: true });
    const shot = spawnSync("import", ["-window", id, `png24:${file}`], { encoding: "utf8" });
    if (shot.status !== 0) throw new Error(`import failed: ${shot.stderr}`);
    return readFileSync(file);
  }

  // The Korvane process the driver started (null once it has ended).
  browserPid() {
    return childrenOf(this.driver.child.pid).find((pid) => {
      try {
        return readFileSync(`/proc/${pid}/comm`, "utf8").trim() === "Korvane";
      } catch {
        return false;
      }
    }) ?? null;
  }

  // What the driver and the program printed (the page's console messages among them).
  log() {
    return this.driver.output.join("");
  }

  // Ends the session, then the driver, the program, the bus, and removes the home.
  async deleteSession() {
    if (this.closed) return;
    this.closed = true;
    try {
      await request(this.base, "DELETE", `/session/${this.id}`);
    } catch {
      // The program may already be gone; the rest of the teardown still runs.
    }
    // The web and network processes write into the home until they end.
    const isProgram = (p) => p.name === "Korvane" || p.name.startsWith("WebKit");
    const program = this.programProcesses().filter(isProgram).map((p) => p.pid);
    await stop(this.driver);
    await awaitEnd(program, 5000);
    await stop(this.bus.bus);
    // What the bus started for the program (the accessibility bus) goes with it.
    const helpers = this.programProcesses().map((p) => p.pid);
    for (const pid of helpers) {
      try {
        process.kill(pid, "SIGTERM");
      } catch {
        // Ended with the bus.
      }
    }
    await awaitEnd(helpers, 1000);
    if (this.home) rmSync(this.home, { recursive: true, force: true, maxRetries: 5, retryDelay: 50 });
    if (this.runtimeDir) rmSync(this.runtimeDir, { recursive: true, force: true });
  }
}

// The environment the program runs in for a test: this process's, with the home and the XDG
// folders inside `home` and the display settings of the test session.
export function programEnv(home) {
  return {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, ".local/share"),
    XDG_CONFIG_HOME: join(home, ".config"),
    XDG_CACHE_HOME: join(home, ".cache"),
    WEBKIT_DISABLE_DMABUF_RENDERER: "1",
    NO_AT_BRIDGE: "1",
    GDK_BACKEND: "x11",
    // The web process would otherwise start the accessibility registry on the private bus and,
    // on a busy machine, wait up to 25 s for it before the page loads.
    WEBKIT_A11Y_BUS_ADDRESS: "unix:path=/nonexistent/korvane-e2e-a11y",
  };
}

// Starts a driver and a session on Korvane started with "--automation".
// options: binary, args (extra arguments), env (added to the program's environment),
// scriptTimeoutMs, home (an existing home directory to use and keep), keyring (true: an unlocked
// gnome-keyring on the session's bus), onBus (async (env) => …: run once the session's bus is up,
// before the keyring and the program start, e.g. to put a service of the test's own on it).
export async function startSession(options = {}) {
  if (!process.env.DISPLAY) throw new Error("no DISPLAY: run under scripts/test or xvfb-run");
  const home = options.home ?? mkdtempSync(join(tmpdir(), "korvane-e2e-"));
  const env = { ...programEnv(home), ...options.env };
  const marker = `${process.pid}-${Date.now()}-${Math.random().toString(36).slice(2)}`;
  env[MARKER] = marker;
  // The keyring's control socket is in the runtime directory: one of the session's own keeps it
  // from finding the test session's keyring instead of starting on this bus.
  const runtimeDir = options.keyring ? mkdtempSync(join(tmpdir(), "korvane-e2e-run-")) : null;
  if (runtimeDir) env.XDG_RUNTIME_DIR = runtimeDir;
  const bus = await startBus(env);
  env.DBUS_SESSION_BUS_ADDRESS = bus.address;
  const cleanUp = async () => {
    await stop(bus.bus);
    await awaitEnd(markedProcesses(marker).map((p) => p.pid), 0);
    if (!options.home) rmSync(home, { recursive: true, force: true });
    if (runtimeDir) rmSync(runtimeDir, { recursive: true, force: true });
  };
  try {
    await options.onBus?.(env);
    if (options.keyring) startKeyring(env);
  } catch (error) {
    await cleanUp();
    throw error;
  }

  let lastError;
  // The free port may be taken between asking and binding: try another.
  for (let attempt = 0; attempt < 3; ++attempt) {
    const port = await freePort();
    const base = `http://127.0.0.1:${port}`;
    const driver = launch("WebKitWebDriver", [`--port=${port}`, "--host=local"], env);
    try {
      await waitReady(base, driver);
      const created = await request(base, "POST", "/session", {
        capabilities: {
          alwaysMatch: {
            "webkitgtk:browserOptions": {
              binary: options.binary ?? defaultBinary,
              args: ["--automation", ...(options.args ?? [])],
            },
            timeouts: { script: options.scriptTimeoutMs ?? 10000 },
          },
        },
      });
      return new Session({
        id: created.sessionId,
        capabilities: created.capabilities,
        base,
        driver,
        bus,
        home: options.home ? null : home,
        runtimeDir,
        marker,
        closed: false,
      });
    } catch (error) {
      lastError = new Error(`${error.message}\n--- driver output ---\n${driver.output.join("")}`);
      await stop(driver);
      // A program the driver had started already would stay behind.
      await awaitEnd(markedProcesses(marker, [bus.bus.child.pid]).map((p) => p.pid), 0);
    }
  }
  await cleanUp();
  throw lastError;
}

async function waitReady(base, driver) {
  for (let waited = 0; waited < 5000; waited += 25) {
    if (driver.child.exitCode !== null) throw new Error("WebKitWebDriver ended at start");
    try {
      const status = await request(base, "GET", "/status");
      if (status.ready) return;
    } catch {
      // Not listening yet.
    }
    await sleep(25);
  }
  throw new Error("WebKitWebDriver did not answer");
}

// Calls a native command from the page the way the framework's invoke does; resolves with
// { status, body } (body parsed as JSON when it is JSON).
export function invokeFromPage(session, command, args = {}) {
  return session.executeAsync(
    `const [command, args, done] = arguments;
     fetch("ipc://localhost/" + command, {
       method: "POST",
       headers: { "Content-Type": "application/json" },
       body: JSON.stringify(args),
     }).then(async (r) => {
       const text = await r.text();
       let body = text;
       try { body = JSON.parse(text); } catch {}
       done({ status: r.status, body });
     }, (e) => done({ status: 0, body: String(e) }));`,
    [command, args],
  );
}

// Resolves true once pid has ended, false when it still runs after timeoutMs.
export async function processEnded(pid, timeoutMs) {
  for (const deadline = Date.now() + timeoutMs; Date.now() < deadline; await sleep(25)) if (!alive(pid)) return true;
  return !alive(pid);
}
