import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { it } from "vitest";

import { renderInvoicePDF, setInvoiceFontFiles } from "../../web/src/invoice-pdf/index.ts";
import { sampleModel } from "../../web/src/invoice-pdf/sample-model.test-support.ts";

const WARM_RUNS = 5;

it("renders the own PDF", async () => {
  const font = (name: string) => fileURLToPath(import.meta.resolve(`inter-font/ttf/${name}`));
  setInvoiceFontFiles({ regular: font("Inter-Regular.ttf"), semiBold: font("Inter-SemiBold.ttf") });
  const model = sampleModel({}, Number(process.env.BENCH_LINES ?? 3));
  const timed = async () => {
    const start = performance.now();
    const blob = await renderInvoicePDF(model);
    return { ms: performance.now() - start, blob };
  };
  const first = await timed();
  const warm: number[] = [];
  for (let i = 0; i < WARM_RUNS; i++) warm.push((await timed()).ms);
  warm.sort((a, b) => a - b);
  const dir = mkdtempSync(join(tmpdir(), "bench-pdf-"));
  const path = join(dir, "invoice.pdf");
  writeFileSync(path, new Uint8Array(await first.blob.arrayBuffer()));
  const pages = /^Pages:\s+(\d+)/mu.exec(execFileSync("pdfinfo", [path], { encoding: "utf8" }))?.[1];
  rmSync(dir, { recursive: true, force: true });
  console.log(
    `render: ${pages} page(s), ${model.items.length} lines: first ${first.ms.toFixed(0)} ms (engine start and fonts), ` +
      `warm median ${warm[WARM_RUNS >> 1]!.toFixed(0)} ms (min ${warm[0]!.toFixed(0)}, max ${warm[WARM_RUNS - 1]!.toFixed(0)})`,
  );
});
