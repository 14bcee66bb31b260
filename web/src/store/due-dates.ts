// Due dates of issued invoices by ETTN. The portal does not keep them, so they live here; a failure
// of the storage only costs the due date shown later.
import { DUE_DATES_KEY, browserStorage, isRecord, readJsonOfShape, writeJson } from "./storage.ts";

function stored(storage: Storage): Record<string, unknown> {
  return readJsonOfShape(storage, DUE_DATES_KEY, isRecord) ?? {};
}

/** A non-empty DD/MM/YYYY date sets the entry; an empty one removes it. */
export function setInvoiceDueDate(ettn: string, date: string, storage?: Storage): void {
  try {
    const target = storage ?? browserStorage();
    const entries = Object.entries(stored(target)).filter(([key]) => key !== ettn);
    if (date !== "") entries.push([ettn, date]);
    writeJson(target, DUE_DATES_KEY, Object.fromEntries(entries));
  } catch (error) {
    console.error("Due date not stored", error);
  }
}

export function getInvoiceDueDate(ettn: string, storage?: Storage): string | undefined {
  try {
    const dates = stored(storage ?? browserStorage());
    const date = Object.hasOwn(dates, ettn) ? dates[ettn] : undefined;
    return typeof date === "string" && date !== "" ? date : undefined;
  } catch {
    return undefined;
  }
}
