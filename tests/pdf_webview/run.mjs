// Runs the host that renders the own invoice PDF in WebKitGTK, then reads the PDF back with poppler
// and zbar. Exits 0 only when the page rendered under the policy and the PDF holds what it should.
//   node run.mjs <pdf_webview_test binary>
import { execFileSync, spawn, spawnSync } from "node:child_process";
import { mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const host = process.argv[2];
if (!host) {
  process.stderr.write("usage: node run.mjs <pdf_webview_test binary>\n");
  process.exit(2);
}

const QR_VALUE = JSON.stringify({ vkntckn: "1234567890", no: "GIB2026000000012", ettn: "f0e1d2c3-b4a5-4697-8877-665544332211" });
const LINES = 40;
const dir = mkdtempSync(join(tmpdir(), "korvane-pdf-webview-"));
const failures = [];
const run = (tool, ...args) => execFileSync(tool, args, { encoding: "utf8" });
try {
  const pdf = join(dir, "invoice.pdf");
  const code = await new Promise((resolve) => {
    const child = spawn(host, [pdf, QR_VALUE, String(LINES)], { stdio: "inherit" });
    child.on("error", (error) => {
      process.stderr.write(`cannot start ${host}: ${error.message}\n`);
      resolve(2);
    });
    child.on("exit", (exitCode, signal) => resolve(exitCode ?? `signal ${signal}`));
  });
  if (code !== 0) throw new Error(`the host exited with ${code}`);

  const fonts = run("pdffonts", pdf).trim().split("\n").slice(2);
  if (fonts.length === 0 || fonts.some((row) => !/^[A-Z]{6}\+Inter-\S+\s.*\byes\s+yes\s+yes\b/u.test(row)))
    failures.push(`fonts other than embedded Inter:\n${fonts.join("\n")}`);
  const pages = Number(/^Pages:\s+(\d+)/mu.exec(run("pdfinfo", pdf))?.[1]);
  if (!(pages >= 2)) failures.push(`${pages} page(s) for ${LINES} lines`);
  const text = run("pdftotext", "-layout", pdf, "-");
  for (const expected of ["FATURA / INVOICE", "BİRİM FİYAT", "Örnek Ltd. Şti."])
    if (!text.includes(expected)) failures.push(`the text lacks “${expected}”`);
  if (!new RegExp(`\\b1\\s*/\\s*${pages}\\b`, "u").test(text)) failures.push(`no page number “1 / ${pages}”`);
  if (/\p{Extended_Pictographic}/u.test(text)) failures.push("an emoji reached the PDF");
  execFileSync("pdftoppm", ["-r", "150", "-png", pdf, join(dir, "page")]);
  const decoded = readdirSync(dir)
    .filter((name) => name.startsWith("page"))
    .map((name) => spawnSync("zbarimg", ["-q", "--raw", join(dir, name)], { encoding: "utf8" }).stdout.trim())
    .filter((value) => value !== "");
  if (decoded.length !== 1 || decoded[0] !== QR_VALUE) failures.push(`the QR codes read ${JSON.stringify(decoded)}`);
} catch (error) {
  failures.push(String(error?.stack ?? error));
} finally {
  rmSync(dir, { recursive: true, force: true });
}
for (const failure of failures) process.stderr.write(`FAILED: ${failure}\n`);
process.exit(failures.length === 0 ? 0 : 1);
