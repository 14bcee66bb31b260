// The list command's date ranges are read strictly: exactly DD/MM/YYYY or DD-MM-YYYY of a real day.
// Everything else reads dates with the invoice rules' own reader.
import { localDay, parsePortalDate as parsePortalDateText } from "../invoice/dates";

export { addDays, formatPortalDate as writePortalDate, parsePortalDate, startOfDay } from "../invoice/dates";

const PORTAL_DATE = /^(\d{2})[/-](\d{2})[/-](\d{4})$/;

export function readPortalDate(text: unknown): Date | undefined {
  if (typeof text !== "string") return undefined;
  const match = PORTAL_DATE.exec(text);
  if (!match) return undefined;
  const day = Number(match[1]);
  const month = Number(match[2]);
  const year = Number(match[3]);
  const date = localDay(year, month - 1, day);
  if (date.getFullYear() !== year || date.getMonth() !== month - 1 || date.getDate() !== day) return undefined;
  return date;
}

/** The invoice rules' reading of a date member that may hold anything. */
export function portalDateOf(value: unknown): Date | undefined {
  return typeof value === "string" ? parsePortalDateText(value) : undefined;
}
