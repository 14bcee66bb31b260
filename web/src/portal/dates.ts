// Portal date texts (DD/MM/YYYY or DD-MM-YYYY) and calendar days in local time. The invoice rules
// have their own readers; the portal modules keep this small strict one so that they stand alone.

const PORTAL_DATE = /^(\d{2})[/-](\d{2})[/-](\d{4})$/;

/** The local midnight of a strictly read portal date, or none for anything that is not a real day. */
export function readPortalDate(text: unknown): Date | undefined {
  if (typeof text !== "string") return undefined;
  const match = PORTAL_DATE.exec(text);
  if (!match) return undefined;
  const day = Number(match[1]);
  const month = Number(match[2]);
  const year = Number(match[3]);
  const date = new Date(year, month - 1, day);
  if (date.getFullYear() !== year || date.getMonth() !== month - 1 || date.getDate() !== day) return undefined;
  return date;
}

const pad = (n: number) => String(n).padStart(2, "0");

export function writePortalDate(date: Date): string {
  return `${pad(date.getDate())}/${pad(date.getMonth() + 1)}/${String(date.getFullYear()).padStart(4, "0")}`;
}

export function startOfDay(date: Date): Date {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate());
}

/** Calendar arithmetic, so that days across a clock change stay whole days. */
export function addDays(date: Date, days: number): Date {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate() + days);
}
