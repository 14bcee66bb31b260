import { CalendarDate } from "@internationalized/date";

export { CalendarDate };

export type DateDirection = "past" | "future";

export const DATE_INPUT_TEXTS = {
  textLabel: "Tarihi yaz",
  textPlaceholder: "dün, cuma, 15.10, geçen ay sonu…",
  triggerLabel: "Takvimi aç",
  unreadable: "Tarihi anlayamadım.",
  confirmKey: "↵",
} as const;

export const DATE_INPUT_HINT = "Örnek: dün, 15.10, geçen ay sonu";

export function daysInMonth(year: number, month: number): number {
  return new Date(Date.UTC(year, month, 0)).getUTCDate();
}

/** The date, or null when it does not exist (31 February, month 13, year 0). */
export function makeDate(year: number, month: number, day: number): CalendarDate | null {
  if (!Number.isInteger(year) || !Number.isInteger(month) || !Number.isInteger(day)) return null;
  if (month < 1 || month > 12 || day < 1 || year < 1 || year > 9999) return null;
  if (day > daysInMonth(year, month)) return null;
  return new CalendarDate(year, month, day);
}

const pad = (value: number, width: number) => String(value).padStart(width, "0");

export function formatCalendarDate(date: CalendarDate): string {
  return `${pad(date.day, 2)}/${pad(date.month, 2)}/${pad(date.year, 4)}`;
}

export function parseCalendarDate(text: string): CalendarDate | null {
  const match = /^(\d{2})[/-](\d{2})[/-](\d{4})$/u.exec(text);
  if (!match) return null;
  return makeDate(Number(match[3]), Number(match[2]), Number(match[1]));
}

function utc(date: CalendarDate): Date {
  const value = new Date(0);
  value.setUTCFullYear(date.year, date.month - 1, date.day);
  return value;
}

const DAY_MONTH_YEAR = new Intl.DateTimeFormat("tr-TR", { day: "numeric", month: "short", year: "numeric", timeZone: "UTC" });
const WEEKDAY = new Intl.DateTimeFormat("tr-TR", { weekday: "long", timeZone: "UTC" });

/** "15 Eki 2025", or with the weekday "15 Eki 2025, Çarşamba". */
export function describeCalendarDate(date: CalendarDate, withWeekday = false): string {
  const when = utc(date);
  const parts = DAY_MONTH_YEAR.formatToParts(when);
  const part = (type: string) => parts.find((p) => p.type === type)?.value ?? "";
  const text = `${part("day")} ${part("month")} ${part("year")}`;
  return withWeekday ? `${text}, ${WEEKDAY.format(when)}` : text;
}

export function dateRangeProblem(date: CalendarDate, minValue?: CalendarDate | null, maxValue?: CalendarDate | null): string | null {
  if (maxValue && date.compare(maxValue) > 0) return `En geç ${describeCalendarDate(maxValue)} seçebilirsin.`;
  if (minValue && date.compare(minValue) < 0) return `En erken ${describeCalendarDate(minValue)} seçebilirsin.`;
  return null;
}

/** Monday = 0 … Sunday = 6, whatever the locale's first day of the week. */
export function weekdayIndex(date: CalendarDate): number {
  return (utc(date).getUTCDay() + 6) % 7;
}
