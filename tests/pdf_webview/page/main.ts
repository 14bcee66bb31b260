// Renders the own invoice PDF in a real WebKitGTK page under the application's content security
// policy, as the web UI does, and hands the bytes and anything the policy refused to the host.
import { invoke } from "@korvane/framework";
import { renderInvoicePDF } from "../../../web/src/invoice-pdf/index.ts";
import { sampleModel } from "../../../web/src/invoice-pdf/sample-model.test-support.ts";
import { prepareInvoiceHtml } from "../../../web/src/portal/invoice-html.ts";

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

// The portal's page is cleaned with this web view's own HTML parser: hostile pages must come out
// inert when this same parser reads them again.
const HOSTILE_PAGES = [
  "<p>ok<scr<script>x</script>ipt>alert(1)</script>b</p>",
  '<div id="qrvalue">v</div><div id="qrcode"></div><p>ok</p><script>alert(1)',
  "<svg><script>alert(1)</script></svg><p>ok</p>",
  '<body onload="alert(1)"><img src="x" onerror="alert(1)"><p ONCLICK=alert(1)>ok</p></body>',
  '<head><meta http-equiv="Refresh" content="0; url=https://evil.example/"></head><p>ok</p>',
  '<a href=" java\tscript:alert(1)">ok</a><form action="JAVASCRIPT:x"><button formaction="javascript:y">b</button></form>',
  "<noscript><p title='</noscript><img src=x onerror=alert(1)>'>ok</p></noscript>",
  "<math><mtext><table><mglyph><style><img src=x onerror=alert(1)>ok</style></mglyph></table></mtext></math>",
];

// A page the way the portal writes one: a table without its body element, entities, line breaks.
const PORTAL_PAGE =
  '<html><head><meta http-equiv="Content-Type" content="text/html; charset=UTF-8"><script>window.print()</script>' +
  '<style>td{font-size:9px}</style></head><body><div id="qrvalue" style="display:none">{&quot;no&quot;:&quot;GIB1&quot;}</div>' +
  '<div id="qrcode"> </div><table><tr><td>Ödenecek&nbsp;Tutar<br>1.200,00 TL</td></tr></table></body></html>';

async function unsafePages(): Promise<string[]> {
  const unsafe: string[] = [];
  const portal = await prepareInvoiceHtml(PORTAL_PAGE);
  if (!portal.includes('<img alt="Karekod"') || !portal.includes("<tbody><tr><td>Ödenecek&nbsp;Tutar<br>") || portal.includes("<script"))
    unsafe.push(`the portal's own page came out as ${portal}`);
  for (const page of HOSTILE_PAGES) {
    const prepared = await prepareInvoiceHtml(page);
    const doc = new DOMParser().parseFromString(prepared, "text/html");
    const active =
      doc.querySelector("script, meta[http-equiv]") !== null ||
      [...doc.querySelectorAll("*")].some((element) =>
        [...element.attributes].some(({ name, value }) => /^on/iu.test(name) || /^\s*javascript:/iu.test(value)),
      );
    if (active) unsafe.push(`${page} → ${prepared}`);
  }
  return unsafe;
}

const describe = (error: unknown) => (error instanceof Error ? `${error.name}: ${error.message}\n${error.stack}` : String(error));

run().then(
  async (pdf) => {
    // Violation events are queued tasks: let them arrive before the report.
    await new Promise((resolve) => setTimeout(resolve, 50));
    await invoke("problems", { violations, unsafe: await unsafePages() });
    await invoke("report", pdf);
  },
  async (error: unknown) => {
    await invoke("problems", { violations, error: describe(error) });
    await invoke("report", new Uint8Array());
  },
);
