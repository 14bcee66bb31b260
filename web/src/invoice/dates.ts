// Portal dates ("DD/MM/YYYY", rows also "DD-MM-YYYY"), times ("HH:MM:SS") and Turkish date texts.
// Dates are calendar days at local midnight; "today" and "now" always come from the caller.

const MONTHS_SHORT_TR = ["Oca", "Şub", "Mar", "Nis", "May", "Haz", "Tem", "Ağu", "Eyl", "Eki", "Kas", "Ara"];
const MONTHS_LONG_TR = [
  "Ocak",
  "Şubat",
  "Mart",
  "Nisan",
  "Mayıs",
  "Haziran",
  "Temmuz",
  "Ağustos",
  "Eylül",
  "Ekim",
  "Kasım",
  "Aralık",
];

const DAY_MS = 86_400_000;

/** Local midnight of the given day; years below 100 stay as they are. */
export function localDay(year: number, monthIndex: number, day: number): Date {
  const date = new Date(0);
  date.setFullYear(year, monthIndex, day);
  date.setHours(0, 0, 0, 0);
  return date;
}

export function startOfDay(date: Date): Date {
  return localDay(date.getFullYear(), date.getMonth(), date.getDate());
}

export function addDays(date: Date, days: number): Date {
  return localDay(date.getFullYear(), date.getMonth(), date.getDate() + days);
}

/** Whole calendar days from a to b, whatever their times of day (and across clock changes). */
export function calendarDaysBetween(a: Date, b: Date): number {
  const dayA = Date.UTC(a.getFullYear(), a.getMonth(), a.getDate());
  const dayB = Date.UTC(b.getFullYear(), b.getMonth(), b.getDate());
  return Math.round((dayB - dayA) / DAY_MS);
}

export function parsePortalDate(text: string | null | undefined): Date | undefined {
  if (text == null || text === "") return undefined;
  const separator = text.includes("/") ? "/" : "-";
  const pattern = separator === "/" ? /^(\d{1,2})\/(\d{1,2})\/(\d{1,4})\s*$/u : /^(\d{1,2})-(\d{1,2})-(\d{1,4})\s*$/u;
  const match = pattern.exec(text);
  if (!match) return undefined;
  const day = Number(match[1]);
  const month = Number(match[2]);
  const year = Number(match[3]);
  if (year < 1 || month < 1 || month > 12 || day < 1) return undefined;
  const date = localDay(year, month - 1, day);
  if (date.getDate() !== day || date.getMonth() !== month - 1) return undefined;
  return date;
}

function pad(value: number, width = 2): string {
  return String(value).padStart(width, "0");
}

export function formatPortalDate(date: Date | null | undefined): string {
  if (date == null) return "";
  return `${pad(date.getDate())}/${pad(date.getMonth() + 1)}/${pad(date.getFullYear(), 4)}`;
}

export function formatShortDate(date: Date, now: Date): string {
  const short = `${date.getDate()} ${MONTHS_SHORT_TR[date.getMonth()]}`;
  return date.getFullYear() === now.getFullYear() ? short : `${short} ${date.getFullYear()}`;
}

export function formatLongDate(text: string): string {
  const date = parsePortalDate(text);
  if (!date) return text;
  return `${date.getDate()} ${MONTHS_LONG_TR[date.getMonth()]} ${pad(date.getFullYear(), 4)}`;
}

/** True from the first moment of the day after `today` on; false for a text that is not a date. */
export function isAfterToday(text: string, today: Date): boolean {
  const date = parsePortalDate(text);
  return date !== undefined && date.getTime() >= addDays(today, 1).getTime();
}

export function normalizeTime(text: string): string {
  return /^\d{2}:\d{2}$/u.test(text) ? `${text}:00` : text;
}

/** A time the portal takes: "HH:MM:SS" on the 24-hour clock, or "HH:MM". */
export function isValidTime(text: string): boolean {
  return /^([01]\d|2[0-3]):[0-5]\d:[0-5]\d$/u.test(normalizeTime(text));
}

export function timeOfDay(date: Date): string {
  return `${pad(date.getHours())}:${pad(date.getMinutes())}:${pad(date.getSeconds())}`;
}
