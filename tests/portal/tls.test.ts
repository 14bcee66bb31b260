// The simulator over HTTPS, as a client that checks certificates sees it.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";
import { createPortalClient } from "../../web/src/portal/client";
import { createNodeFetch } from "./node-fetch";
import { startPortalSimulator, type PortalSimulator } from "./simulator.mjs";

// The certificate is made with the openssl command (Debian package "openssl").
const hasOpenssl = (() => {
  try {
    execFileSync("openssl", ["version"], { stdio: "ignore" });
    return true;
  } catch {
    return false;
  }
})();

let dir: string;
let sim: PortalSimulator;
let cert: string;
beforeAll(async () => {
  if (!hasOpenssl) return;
  dir = mkdtempSync(join(tmpdir(), "korvane-sim-tls-"));
  execFileSync("openssl", [
    "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1",
    "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
    "-keyout", join(dir, "key.pem"), "-out", join(dir, "cert.pem"),
  ], { stdio: "ignore" });
  cert = readFileSync(join(dir, "cert.pem"), "utf8");
  sim = await startPortalSimulator({ tls: { cert, key: readFileSync(join(dir, "key.pem"), "utf8") } });
});
afterAll(async () => {
  if (!hasOpenssl) return;
  await sim.close();
  rmSync(dir, { recursive: true, force: true });
});

it.skipIf(!hasOpenssl)("logs in over HTTPS with the test CA and refuses without it", async () => {
  expect(sim.url.startsWith("https://127.0.0.1:")).toBe(true);
  const trusted = createPortalClient({ fetch: createNodeFetch({ ca: cert }), baseUrl: sim.url });
  const session = await trusted.login("33333301", "1");
  await trusted.logout(session);
  const untrusted = createPortalClient({ fetch: createNodeFetch(), baseUrl: sim.url });
  await expect(untrusted.login("33333301", "1")).rejects.toMatchObject({ code: "network" });
});
