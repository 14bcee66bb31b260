// The header's couplings as plain rules: invoice date, due date and due days move together, and an export
// exemption keeps its sentence at the front of the note.
import { addDays, calendarDaysBetween, formatPortalDate, parsePortalDate, startOfDay } from "../../invoice/dates.ts";
import { istisnaCodeFromNote, withIstisnaNote } from "../../invoice/istisna.ts";
import { DUE_DAY_PRESETS } from "../../invoice/reference.ts";

/** The invoice date a due date counts from: the typed one, else today. */
export function invoiceDay(manualDate: string, today: Date): Date {
  return parsePortalDate(manualDate) ?? startOfDay(today);
}

/** The due date that keeps `dueDays` after a new invoice date; none when no due days are set. */
export function dueDateForDays(manualDate: string, dueDays: number | undefined, today: Date): string | undefined {
  if (dueDays === undefined) return undefined;
  return formatPortalDate(addDays(invoiceDay(manualDate, today), dueDays));
}

/** The due days of a chosen due date: the whole days from the invoice date, kept only when one of the presets. */
export function dueDaysForDate(manualDate: string, dueDate: string, today: Date): number | undefined {
  const due = parsePortalDate(dueDate);
  if (!due) return undefined;
  const days = calendarDaysBetween(invoiceDay(manualDate, today), due);
  return DUE_DAY_PRESETS.includes(days) ? days : undefined;
}

export function dueDateDescription(dueDays: number | undefined): string {
  if (dueDays === 0) return "Peşin: fatura tarihinde. Yalnızca PDF’te görünür.";
  if (dueDays !== undefined) return `Fatura tarihinden ${dueDays} gün sonra. Yalnızca PDF’te görünür.`;
  return "Yalnızca PDF’te görünür, GİB’e gönderilmez";
}

export function duePresetLabel(days: number): string {
  return days === 0 ? "Peşin" : `${days} gün`;
}

/** The code and note of an exemption invoice: the code kept, else the note's, else "302"; its sentence in front. */
export function exemptionOf(istisnaCode: string | undefined, note: string): { code: string; note: string } {
  const code = istisnaCode ?? istisnaCodeFromNote(note) ?? "302";
  return { code, note: withIstisnaNote(code, note) };
}
