// Customers and services imported from the company's past signed invoices, through the one import
// run of the application that the screens' import dialog shows too.
import { collectImportCandidates, applyImportSelection, type ImportCandidates } from "../../import/candidates";
import { DEFAULT_IMPORT_PERIOD, IMPORT_PERIODS, type ImportAccountApi, type ScannedInvoice } from "../../import/scan";
import { sameNameTurkish } from "../../invoice/customers";
import type { McpToolContext } from "../context-types";
import { choiceArgument, textArgument } from "../args";
import { defineTool, toolError, toolResult } from "../framework";
import { TEXT_LIMITS } from "../../records/text-limits";
import { notSaved } from "./not-saved";
import type { ImportScan } from "../state";
import { z } from "../zod";
import type { ImportRun, ImportRunRegistry } from "../../import-run/registry";

/** How long one scan_gib_import call waits for the running scan. */
export const SCAN_WAIT_MS = 30_000;

const periodLabel = (period: string) => IMPORT_PERIODS.find((p) => p.value === period)?.label ?? period;

export const IMPORT_TEXTS = {
  running: (company: string | undefined, period: string) =>
    `Korvane’de şu an başka bir içe aktarma sürüyor (${company !== undefined ? `${company}, ` : ""}son ${periodLabel(period)}). Aynı anda tek içe aktarma yapılır: bitmesini bekle ya da Korvane’de durdur, sonra tekrar dene.`,
  stopped: "İçe aktarma Korvane’de durduruldu. Taramak için tekrar çağır.",
  scanning: "Faturalar taranıyor. Aynı dönemle tekrar çağır.",
  waiting: (seconds: number) => `GİB şu an yoğun, Korvane ${seconds} saniye bekleyip tekrar deniyor. Aynı dönemle tekrar çağır.`,
  unknownScan: "Bu tarama yok ya da bitmedi. scan_gib_import ile tara.",
  otherCompany: "Bu tarama başka bir şirketin. Seçili şirket için scan_gib_import ile tara.",
} as const;

// The scan's portal calls go through the company's queue as background jobs, so the screens and
// other tool calls are served first.
function importApi(context: McpToolContext): ImportAccountApi {
  return {
    list: (range, signal) =>
      context.gib((session) => context.client.getDrafts(session, range.start, range.end, { signal }), signal, {
        background: true,
      }),
    detail: (ettn, signal) =>
      context.gib((session) => context.client.getInvoiceDetail(session, ettn), signal, { background: true }),
  };
}

function waitForScan(runs: ImportRunRegistry, signal: AbortSignal): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(done, SCAN_WAIT_MS);
    function done() {
      clearTimeout(timer);
      signal.removeEventListener("abort", done);
      resolve();
    }
    signal.addEventListener("abort", done, { once: true });
    void runs.settled().then(done, done);
  });
}

const candidatesOf = (context: McpToolContext, scan: ImportScan): ImportCandidates => {
  const { customers, services } = context.company();
  return collectImportCandidates(scan.invoices as ScannedInvoice[], customers, services);
};

function scanningResult(run: ImportRun) {
  const wait = run.progress?.wait;
  return toolResult(
    {
      message: wait ? IMPORT_TEXTS.waiting(wait.seconds) : IMPORT_TEXTS.scanning,
      period: run.period,
      progress: run.progress,
      scanId: run.id,
      status: "scanning",
    },
    "Taranıyor",
  );
}

export const scanGibImport = defineTool({
  name: "scan_gib_import",
  description:
    "Faturalardan içe aktar, step 1: reads the active company's signed (Onaylı) invoices of the period on GİB and returns the customers and services found in them, each with a key and whether it is saved already. A long period takes a while: while it runs this returns status 'scanning' with progress; call it again with the same period until status is 'done'. Then call apply_gib_import with the scanId and the keys to save. Korvane runs one import at a time: while another company or period is scanning, this returns code 'import-running'.",
  annotations: { openWorldHint: true, readOnlyHint: true },
  inputSchema: z.object({
    period: choiceArgument(IMPORT_PERIODS.map((p) => p.value) as [string, ...string[]])
      .optional()
      .describe("How far back: '3-ay', '6-ay', '1-yil' or '2-yil' (months, years)"),
  }),
  gib: true,
  summarize: ({ period }) => `Son ${periodLabel(period ?? DEFAULT_IMPORT_PERIOD)}`,
  async run(context, args, signal) {
    const period = (args.period ?? DEFAULT_IMPORT_PERIOD) as ImportRun["period"];
    const companyId = context.company().id;
    const runs = context.imports;
    const current = runs.current();
    const matches = current !== null && current.companyId === companyId && current.period === period;
    if (current && !matches && current.status === "scanning") {
      const owner = context.companies().find((row) => row.id === current.companyId);
      return toolError(IMPORT_TEXTS.running(owner?.name, current.period), {
        code: "import-running",
        companyId: current.companyId,
        period: current.period,
        progress: current.progress,
      });
    }
    let runId: string;
    if (current && matches && current.status === "failed") runId = runs.retry(importApi(context))?.id ?? current.id;
    else if (current && matches) runId = current.id;
    else runId = runs.start(companyId, period, importApi(context)).run.id;

    await waitForScan(runs, signal);

    const run = runs.current();
    if (!run || run.id !== runId) return toolError(IMPORT_TEXTS.stopped, { code: "import-stopped" });
    // Thrown, so that a locked session is closed and the scan retried as with any read-only portal tool.
    if (run.status === "failed") throw run.error;
    if (run.status === "scanning" || run.invoices === undefined) return scanningResult(run);

    const scan: ImportScan = { companyId, id: run.id, invoices: run.invoices, period };
    context.state.scans.set(scan.id, scan);
    const candidates = candidatesOf(context, scan);
    return toolResult(
      {
        customers: candidates.customers.map((c) => ({
          invoiceCount: c.invoiceCount,
          key: c.key,
          name: c.name,
          saved: c.existing,
          taxID: c.taxID,
        })),
        invoices: run.invoices.length,
        negativeLinesLeftOut: candidates.negativeLines,
        period,
        scanId: scan.id,
        services: candidates.services.map((c) => ({
          currency: c.service.currency,
          key: c.key,
          name: c.service.name,
          saved: c.existing,
          unitPrice: c.service.unitPrice,
          unitType: c.service.unitType,
          VATRate: c.service.VATRate,
        })),
        status: "done",
      },
      `${candidates.customers.length} müşteri, ${candidates.services.length} hizmet bulundu`,
    );
  },
});

export const applyGibImport = defineTool({
  name: "apply_gib_import",
  description:
    "Faturalardan içe aktar, step 2: saves the customers and services of a finished scan_gib_import whose keys are given. Saved ones are skipped and never changed. A customer learns its details and invoice defaults from its newest invoice, as a new draft teaches them.",
  annotations: { destructiveHint: false, idempotentHint: true, openWorldHint: false },
  inputSchema: z.object({
    customerKeys: z.array(textArgument(TEXT_LIMITS.id)).optional().describe("Keys of the customers to save"),
    scanId: textArgument(TEXT_LIMITS.id).min(1).describe("scanId from scan_gib_import"),
    serviceKeys: z.array(textArgument(TEXT_LIMITS.id)).optional().describe("Keys of the services to save"),
  }),
  gib: false,
  async run(context, { customerKeys = [], scanId, serviceKeys = [] }) {
    const scan = context.state.scans.get(scanId);
    if (!scan) return toolError(IMPORT_TEXTS.unknownScan, { code: "unknown-scan" });
    const company = context.company();
    if (scan.companyId !== company.id) return toolError(IMPORT_TEXTS.otherCompany, { code: "other-company" });
    const candidates = candidatesOf(context, scan);
    const chosen: ImportCandidates = {
      customers: candidates.customers.filter((c) => customerKeys.includes(c.key)),
      services: candidates.services.filter((c) => serviceKeys.includes(c.key)),
    };
    const options = {
      newId: () => context.newId(),
      dueDateOf: (ettn: string) => context.invoiceDueDate(ettn),
      now: context.now(),
    };
    const merged = applyImportSelection({ customers: company.customers, services: company.services }, chosen, options);
    const customers = merged.customers.length - company.customers.length;
    const services = merged.services.length - company.services.length;
    const customersNotStored = context.setCustomers(
      (current) => applyImportSelection({ customers: current, services: [] }, { ...chosen, services: [] }, options).customers,
    );
    if (customersNotStored) return notSaved(customersNotStored);
    // A service saved since the scan (an invoice issued meanwhile) is not added a second time.
    const servicesNotStored = context.setServices((current) => {
      const fresh = chosen.services.filter((c) => !current.some((s) => sameNameTurkish(s.name, c.service.name)));
      return applyImportSelection({ customers: [], services: current }, { customers: [], services: fresh }, options).services;
    });
    if (servicesNotStored) return notSaved(servicesNotStored, { customers });
    context.imports.cancel(scan.id);
    return toolResult(
      { customers, message: `${customers} müşteri ve ${services} hizmet kaydedildi.`, services },
      `${customers} müşteri, ${services} hizmet`,
    );
  },
});
