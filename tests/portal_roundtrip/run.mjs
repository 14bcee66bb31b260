// Drives the round trip: a self-signed certificate for 127.0.0.1 (openssl), the portal simulator
// over HTTPS with drafts seeded, then the host program; afterwards the simulator's own view of what
// arrived is checked too. Exits with 0 only when both sides agree that it all went through.
//   node run.mjs <portal_roundtrip_test binary>
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startPortalSimulator } from "../portal/simulator.mjs";

const host = process.argv[2];
if (!host) {
  process.stderr.write("usage: node run.mjs <portal_roundtrip_test binary>\n");
  process.exit(2);
}

const USER = "33333301";
const dir = mkdtempSync(join(tmpdir(), "korvane-portal-roundtrip-"));
let sim;
let status = 1;
try {
  const certFile = join(dir, "cert.pem");
  const keyFile = join(dir, "key.pem");
  execFileSync("openssl", [
    "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1",
    "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", keyFile, "-out", certFile,
  ], { stdio: "ignore" });
  sim = await startPortalSimulator({ tls: { cert: readFileSync(certFile, "utf8"), key: readFileSync(keyFile, "utf8") } });

  // The host lists 28/02/2025–09/03/2025: two 7-day requests. One draft in each, one signed
  // invoice, and rows outside the range or of another user that must not show.
  const unsigned = { onayDurumu: "Onaylanmadı" };
  const expected = [
    sim.addInvoice(USER, { ...unsigned, date: "01/03/2025", aliciUnvanAdSoyad: "ÇİÇEK GIDA A.Ş." }),
    sim.addInvoice(USER, { date: "03/03/2025" }),
    sim.addInvoice(USER, { ...unsigned, date: "08/03/2025", aliciVknTckn: "11111111111", aliciUnvanAdSoyad: "MEHMET KAYA" }),
  ];
  sim.addInvoice(USER, { ...unsigned, date: "10/03/2025" });
  sim.addInvoice("33333302", { ...unsigned, date: "02/03/2025" });
  const expectedFile = join(dir, "drafts.json");
  writeFileSync(expectedFile, JSON.stringify(expected));

  const code = await new Promise((resolve) => {
    const child = spawn(host, [sim.url, certFile, expectedFile], { stdio: "inherit" });
    child.on("error", (error) => {
      process.stderr.write(`cannot start ${host}: ${error.message}\n`);
      resolve(2);
    });
    child.on("exit", (exitCode, signal) => resolve(exitCode ?? `signal ${signal}`));
  });

  const failures = [];
  if (code !== 0) failures.push(`the host exited with ${code}`);
  if (sim.openSessions(USER).length !== 0) failures.push("the session is still open on the portal");
  const lists = sim.state.requests.filter((r) => r.name === "EARSIV_PORTAL_TASLAKLARI_GETIR");
  const ranges = lists.map((r) => {
    const jp = JSON.parse(new URLSearchParams(r.body).get("jp") ?? "{}");
    return `${jp.baslangic}-${jp.bitis}`;
  });
  if (ranges[0] !== "28/02/2025-06/03/2025" || ranges[1] !== "07/03/2025-09/03/2025") {
    failures.push(`draft lists asked for ${ranges.join(", ")}`);
  }
  const login = sim.state.requests.find((r) => r.name === "anologin");
  if (login?.headers.referer !== `${sim.url}/intragiris.html`) failures.push("the login went without its Referer");
  for (const failure of failures) process.stderr.write(`FAILED: ${failure}\n`);
  status = failures.length === 0 ? 0 : 1;
} catch (error) {
  process.stderr.write(`FAILED: ${error?.stack ?? error}\n`);
} finally {
  await sim?.close();
  rmSync(dir, { recursive: true, force: true });
}
process.exit(status);
