// Renders the own invoice PDF in a real WebKitGTK page under the application's content security
// policy, as the web UI does, and hands the bytes and anything the policy refused to the host.
import { invoke } from "@korvane/framework";
import { renderInvoicePDF } from "../../../web/src/invoice-pdf/index.ts";
import { sampleModel } from "../../../web/src/invoice-pdf/test-model.ts";

const violations: string[] = [];
document.addEventListener("securitypolicyviolation", (event) =>
  violations.push(`${event.effectiveDirective} ${event.blockedURI}`),
);

async function run(): Promise<Uint8Array> {
  const { qrValue, lines } = await invoke<{ qrValue: string; lines: number }>("config");
  const model = sampleModel({ language: "both", qrValue }, lines);
  const blob = await renderInvoicePDF({ ...model, recipient: { ...model.recipient, title: "Örnek 🎉 Ltd. Şti." } });
  return new Uint8Array(await blob.arrayBuffer());
}

const describe = (error: unknown) => (error instanceof Error ? `${error.name}: ${error.message}\n${error.stack}` : String(error));

run().then(
  async (pdf) => {
    // Violation events are queued tasks: let them arrive before the report.
    await new Promise((resolve) => setTimeout(resolve, 50));
    await invoke("problems", { violations });
    await invoke("report", pdf);
  },
  async (error: unknown) => {
    await invoke("problems", { violations, error: describe(error) });
    await invoke("report", new Uint8Array());
  },
);
