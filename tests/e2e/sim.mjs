// End-to-end tests against the simulators: the simulator build of Korvane (`make e2e`, made by
// `make test`) has its portal and central-bank origins on fixed loopback ports and trusts a test CA;
// these helpers start the portal and bulletin simulators there over HTTPS, start that build through
// WebDriver, and keep a screenshot of the window when a test fails.
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, dirname, join } from "node:path";
import { after, afterEach, before } from "node:test";
import { startPortalSimulator } from "../portal/simulator.mjs";
import { startTcmbSimulator } from "../portal/tcmb.mjs";
import { repoRoot, startSession } from "./webdriver.mjs";

const buildDir = process.env.KORVANE_BUILD_DIR ?? join(repoRoot, "build");
export const artifactsDir = process.env.KORVANE_E2E_ARTIFACTS ?? join(buildDir, "e2e-artifacts");

let build;

// What the simulator build was made with, read from its CMake cache so that the simulators
// listen exactly where the program looks: { dir, binary, bridge, dist, portalOrigin, tcmbOrigin,
// caFile, certFile, keyFile }.
export function simulatorBuild() {
  if (build) return build;
  const dir = process.env.KORVANE_E2E_BUILD_DIR ?? join(buildDir, "e2e");
  const cacheFile = join(dir, "CMakeCache.txt");
  const binary = join(dir, "bin", "Korvane");
  if (!existsSync(cacheFile) || !existsSync(binary))
    throw new Error(`no simulator build in ${dir}: \`make e2e\` (or \`make test\`) makes it`);
  const cache = readFileSync(cacheFile, "utf8");
  const setting = (name) => {
    const value = new RegExp(`^${name}:[A-Z]+=(.*)$`, "m").exec(cache)?.[1] ?? "";
    if (!value) throw new Error(`${cacheFile} has no ${name}: not a simulator build`);
    return value;
  };
  const caFile = setting("KORVANE_HTTP_CA_FILE");
  build = {
    dir,
    binary,
    bridge: join(dir, "bin", "korvane-mcp"),
    dist: setting("KORVANE_DIST_DIR"),
    portalOrigin: setting("KORVANE_PORTAL_ORIGIN"),
    tcmbOrigin: setting("KORVANE_TCMB_ORIGIN"),
    caFile,
    certFile: join(dirname(caFile), "server.pem"),
    keyFile: join(dirname(caFile), "server-key.pem"),
  };
  return build;
}

function portOf(origin) {
  const url = new URL(origin);
  if (url.protocol !== "https:" || url.hostname !== "127.0.0.1" || !url.port)
    throw new Error(`the simulator build's origin ${origin} is not https://127.0.0.1:<port>`);
  return Number(url.port);
}

async function listening(what, origin, start) {
  try {
    return await start(portOf(origin));
  } catch (error) {
    if (error?.code === "EADDRINUSE")
      throw new Error(`${what} simulator: ${origin} is taken (another end-to-end test without the lock, or one left running)`);
    throw error;
  }
}

// Starts the portal and bulletin simulators over HTTPS where the simulator build looks for them.
// options.portal goes to startPortalSimulator (accounts, lockSessions, rateLimit, …), options.tcmb
// to startTcmbSimulator (bulletins). Resolves with { portal, tcmb, close() }.
export async function startSimulators(options = {}) {
  const { portalOrigin, tcmbOrigin, certFile, keyFile } = simulatorBuild();
  const tls = { cert: readFileSync(certFile, "utf8"), key: readFileSync(keyFile, "utf8") };
  const portal = await listening("portal", portalOrigin, (port) =>
    startPortalSimulator({ ...options.portal, port, tls }),
  );
  let tcmb;
  try {
    tcmb = await listening("bulletin", tcmbOrigin, (port) => startTcmbSimulator({ ...options.tcmb, port, tls }));
  } catch (error) {
    await portal.close();
    throw error;
  }
  return {
    portal,
    tcmb,
    close: () => Promise.all([portal.close(), tcmb.close()]).then(() => {}),
  };
}

// A WebDriver session of the simulator build; options as startSession's (args, env, home,
// scriptTimeoutMs). Without a home of its own it gets a throw-away one.
export function startSimulatorSession(options = {}) {
  return startSession({ ...options, binary: simulatorBuild().binary });
}

function fileName(text) {
  return text.replace(/[^\p{L}\p{N}._-]+/gu, "-").replace(/^-+|-+$/g, "").slice(0, 120) || "test";
}

// Writes a PNG of the session's window to <artifacts>/<test file>-<name>.png: the X window when it
// is shown, else the page as WebKit draws it. Resolves with the file, or null when neither could be
// taken (the program has ended, say); never throws, so the test's own failure stays the one shown.
export async function keepScreenshot(session, name) {
  const file = join(artifactsDir, `${fileName(basename(process.argv[1] ?? "e2e").replace(/(\.e2e)?\.mjs$/, ""))}-${fileName(name)}.png`);
  if (!session || session.closed) return null;
  try {
    session.windowScreenshot(file);
    return file;
  } catch {
    try {
      await session.screenshot(file);
      return file;
    } catch {
      return null;
    }
  }
}

// For every failed test of the file, keeps a screenshot of the window of session() (a function,
// since the session is often made in a before hook) and says where in the test's diagnostics.
// A signed invoice of one line, as the portal's list and detail give it back; `detail` adds or
// replaces members of the detail.
export function signedInvoiceOf({ date, title, taxID = "1234567890", line = "Danışmanlık", price = 1000, detail = {} }) {
  return {
    date,
    aliciVknTckn: taxID,
    aliciUnvanAdSoyad: title,
    detail: {
      faturaTarihi: date,
      saat: "10:00:00",
      paraBirimi: "TRY",
      faturaTipi: "SATIS",
      vknTckn: taxID,
      aliciUnvan: title,
      malHizmetTable: [{ malHizmet: line, miktar: "1", birim: "C62", birimFiyat: String(price), kdvOrani: "20" }],
      ...detail,
    },
  };
}

// What a refused call must not send: a draft, a deletion, an SMS or a signing. The page's own
// background work may come in meanwhile and is not counted: the list read again, the identity sync,
// a preview, the logins they need, and the logout of a session left idle for its lingering time.
const PORTAL_WRITES = new Set([
  "EARSIV_PORTAL_FATURA_OLUSTUR",
  "EARSIV_PORTAL_FATURA_SIL",
  "EARSIV_PORTAL_SMSSIFRE_GONDER",
  "0lhozfib5410mp",
]);
export const portalWrites = (portal) => portal.state.requests.filter((request) => PORTAL_WRITES.has(request.name)).length;

export function screenshotOnFailure(session) {
  afterEach(async (t) => {
    if (t.passed) return;
    const file = await keepScreenshot(session(), t.name);
    t.diagnostic(file ? `screenshot: ${file}` : "no screenshot: the window was gone");
    // A program or page that ended under the test says why only in its own output (the web process's
    // among it): print its tail once.
    const current = session();
    if (current && !current.logShown) {
      current.logShown = true;
      t.diagnostic(`the end of the program's output:\n${current.log().slice(-6000)}`);
    }
  });
}

// The frame of a test file that keeps one home across program starts: the simulators started
// before its tests, a throw-away home, and at the end the session of session() ended, the
// simulators closed and the home removed; a failed test keeps a screenshot. Returns { home, sims }
// (sims is set once the before hook has run).
export function simulatorRun(name, session, simulators) {
  const run = { home: mkdtempSync(join(tmpdir(), `korvane-e2e-${name}-`)), sims: null };
  before(async () => {
    run.sims = await startSimulators(simulators);
  });
  after(async () => {
    await session()?.deleteSession();
    await run.sims?.close();
    rmSync(run.home, { recursive: true, force: true });
  });
  screenshotOnFailure(session);
  return run;
}

// Sends a request through the page's HTTP facility, as the web UI's portal client does, and
// resolves with { status, headers: [name, value][], body } (body as text), or { error } with the
// facility's refusal or transfer failure.
export function httpFromPage(session, url, init = {}) {
  return session.executeAsync(
    `const [url, init, done] = arguments;
     const call = async (command, args) => {
       const r = await fetch("ipc://localhost/" + command, {
         method: "POST",
         headers: { "Content-Type": "application/json" },
         body: JSON.stringify(args),
       });
       if (!r.ok) throw new Error(await r.text());
       return (r.headers.get("Content-Type") ?? "").startsWith("application/json") ? r.json() : new Uint8Array(await r.arrayBuffer());
     };
     (async () => {
       const rid = await call("http/fetch", { url, method: init.method ?? "GET", headers: init.headers ?? [], ...(init.body === undefined ? {} : { body: init.body }) });
       const reply = await call("http/fetch_send", { rid });
       const chunks = [];
       for (;;) {
         const chunk = await call("http/fetch_read_body", { rid });
         if (!(chunk instanceof Uint8Array) || chunk.length === 0) break;
         chunks.push(chunk);
       }
       const bytes = new Uint8Array(chunks.reduce((n, c) => n + c.length, 0));
       let at = 0;
       for (const c of chunks) { bytes.set(c, at); at += c.length; }
       return { status: reply.status, headers: reply.headers, body: new TextDecoder().decode(bytes) };
     })().then(done, (e) => done({ error: String(e?.message ?? e) }));`,
    [url, init],
  );
}
