// The application's import run registry as the import tools drive it. Stands in until the settings
// screen's import-run module is on this branch; then McpToolContext.imports takes its
// ImportRunRegistry type and this file goes.
import type { ImportAccountApi, ImportPeriod, ImportProgress, ScannedInvoice } from "../../import/scan";

export interface ImportRun {
  companyId: string;
  id: string;
  period: ImportPeriod;
  progress: ImportProgress | null;
  status: "scanning" | "ready" | "failed";
  invoices?: ScannedInvoice[];
  error?: unknown;
}

export interface ImportRuns {
  start(companyId: string, period: ImportPeriod, api: ImportAccountApi): { started: boolean; run: ImportRun };
  current(): ImportRun | null;
  retry(api: ImportAccountApi): ImportRun | null;
  cancel(runId?: string): void;
  settled(): Promise<void>;
}
