// The simulator build reaches the portal and bulletin simulators over HTTPS through the page's HTTP
// facility, trusting the test CA and nothing else; the shipped build refuses those origins.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { startPortalSimulator } from "../portal/simulator.mjs";
import { bulletinXml } from "../portal/tcmb.mjs";
import { invokeFromPage, repoRoot, startSession } from "./webdriver.mjs";
import { httpFromPage, screenshotOnFailure, simulatorBuild, startSimulatorSession, startSimulators } from "./sim.mjs";

const build = simulatorBuild();
let sims;
let session;
before(async () => {
  sims = await startSimulators({ tcmb: { bulletins: new Map([["03032025", bulletinXml([{ code: "USD", buying: "36.1234" }])]]) } });
  session = await startSimulatorSession({ keyring: true });
});
after(async () => {
  await session?.deleteSession();
  await sims?.close();
});
screenshotOnFailure(() => session);

test("the page's HTTP facility reaches the portal simulator", async () => {
  const reply = await httpFromPage(session, `${build.portalOrigin}/e2e-probe?from=page`, {
    headers: [["Cookie", "JSESSIONID=e2e"]],
  });
  assert.equal(reply.error, undefined, reply.error);
  assert.equal(reply.status, 404);
  assert.match(reply.body, /404 Not Found/);
  const seen = sims.portal.state.requests.filter((r) => r.path === "/e2e-probe");
  assert.equal(seen.length, 1, "the simulator did not see the request once");
  assert.equal(seen[0].query, "?from=page");
  assert.equal(seen[0].headers.cookie, "JSESSIONID=e2e");
});

test("the page's HTTP facility reaches the bulletin simulator", async () => {
  const path = "/kurlar/202503/03032025.xml";
  const reply = await httpFromPage(session, build.tcmbOrigin + path);
  assert.equal(reply.error, undefined, reply.error);
  assert.equal(reply.status, 200);
  assert.match(reply.body, /<ForexBuying>36\.1234<\/ForexBuying>/);
  assert.deepEqual(sims.tcmb.requests, [path]);
});

test("the session has a keyring of its own for the program's secrets", async () => {
  const vault = JSON.stringify({ e2e: "ğüşiöç" });
  assert.equal((await invokeFromPage(session, "vault_write", { json: vault })).status, 200);
  assert.deepEqual(await invokeFromPage(session, "vault_read"), { status: 200, body: vault });
});

test("the shipped web UI names no simulator", () => {
  const dist = join(repoRoot, "dist", "assets");
  for (const name of readdirSync(dist).filter((file) => file.endsWith(".js"))) {
    const text = readFileSync(join(dist, name), "utf8");
    for (const origin of [build.portalOrigin, build.tcmbOrigin]) assert.ok(!text.includes(origin), `${name} names ${origin}`);
  }
});

test("the shipped program refuses the simulators' origins", async () => {
  const shipped = await startSession();
  try {
    const before = { portal: sims.portal.state.requests.length, tcmb: sims.tcmb.requests.length };
    for (const url of [`${build.portalOrigin}/e2e-probe`, `${build.tcmbOrigin}/kurlar/202503/03032025.xml`]) {
      const reply = await httpFromPage(shipped, url);
      assert.match(reply.error ?? "", /not allowed by the scope/, `${url}: ${JSON.stringify(reply)}`);
    }
    assert.deepEqual({ portal: sims.portal.state.requests.length, tcmb: sims.tcmb.requests.length }, before);
  } finally {
    await shipped.deleteSession();
  }
});

// Last: it takes the portal simulator's port for a server of its own.
test("a server whose certificate the test CA did not sign is refused", async () => {
  const dir = mkdtempSync(join(tmpdir(), "korvane-e2e-impostor-"));
  let impostor;
  try {
    execFileSync("openssl", [
      "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1",
      "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
      "-keyout", join(dir, "key.pem"), "-out", join(dir, "cert.pem"),
    ], { stdio: "ignore" });
    await sims.portal.close();
    impostor = await startPortalSimulator({
      port: Number(new URL(build.portalOrigin).port),
      tls: { cert: readFileSync(join(dir, "cert.pem"), "utf8"), key: readFileSync(join(dir, "key.pem"), "utf8") },
    });
    const reply = await httpFromPage(session, `${build.portalOrigin}/e2e-probe`);
    assert.match(reply.error ?? "", /certificate|SSL/i, JSON.stringify(reply));
    assert.deepEqual(impostor.state.requests, []);
  } finally {
    await impostor?.close();
    rmSync(dir, { recursive: true, force: true });
  }
});
