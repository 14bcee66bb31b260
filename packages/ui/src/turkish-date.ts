import { CalendarDate, daysInMonth, makeDate, weekdayIndex, type DateDirection } from "./calendar-date.ts";

const MAX_PHRASE_LENGTH = 40;

const ASCII: Record<string, string> = { ç: "c", ğ: "g", ı: "i", ö: "o", ş: "s", ü: "u" };

export function normalizeDatePhrase(text: string): string {
  return text
    .trim()
    .toLocaleLowerCase("tr-TR")
    .replace(/[çğıöşü]/gu, (char) => ASCII[char] ?? char)
    .replace(/['’‘`]/gu, "")
    .replace(/\s+/gu, " ");
}

// Longest first, so "cumartesi" is not read as "cuma" and "pazartesi" not as "pazar".
const WEEKDAYS: ReadonlyArray<[string, number]> = [
  ["pazartesi", 0],
  ["cumartesi", 5],
  ["carsamba", 2],
  ["persembe", 3],
  ["pazar", 6],
  ["sali", 1],
  ["cuma", 4],
];

const MONTHS = ["ocak", "subat", "mart", "nisan", "mayis", "haziran", "temmuz", "agustos", "eylul", "ekim", "kasim", "aralik"];

function weekdayOf(word: string): number | null {
  if (word === "pzt") return 0;
  if (word === "cmt") return 5;
  for (const [name, index] of WEEKDAYS) if (word.startsWith(name)) return index;
  if (word.length < 3) return null;
  let found: number | null = null;
  for (const [name, index] of WEEKDAYS) if (name.startsWith(word)) found = index;
  return found;
}

function monthOf(word: string): number | null {
  const index = MONTHS.findIndex((name) => word.startsWith(name) || (word.length >= 3 && name.startsWith(word)));
  return index === -1 ? null : index + 1;
}

function expandYear(text: string): number {
  return text.length === 2 ? 2000 + Number(text) : Number(text);
}

const fits = (date: CalendarDate, today: CalendarDate, direction: DateDirection) =>
  direction === "past" ? date.compare(today) <= 0 : date.compare(today) >= 0;

/** Day and month without a year: the nearest such date on the wanted side of today within 8 years. */
function nearestYear(day: number, month: number, today: CalendarDate, direction: DateDirection): CalendarDate | null {
  for (let offset = 0; offset < 8; offset++) {
    const year = direction === "past" ? today.year - offset : today.year + offset;
    const date = makeDate(year, month, day);
    if (date && fits(date, today, direction)) return date;
  }
  return null;
}

function withYear(day: number, month: number, year: string | undefined, today: CalendarDate, direction: DateDirection) {
  return year === undefined ? nearestYear(day, month, today, direction) : makeDate(expandYear(year), month, day);
}

type Reader = (text: string, today: CalendarDate, direction: DateDirection) => CalendarDate | null;

const offset: Reader = (text, today) => {
  const match = /^([+-]) ?(\d{1,4})$/u.exec(text);
  if (!match) return null;
  const days = Number(match[2]);
  return match[1] === "+" ? today.add({ days }) : today.subtract({ days });
};

const countAndUnit: Reader = (text, today, direction) => {
  const match = /^(\d{1,4}) ?(gun|hafta|ay)[a-z]*(?: (once|sonra)[a-z]*)?$/u.exec(text);
  if (!match) return null;
  const count = Number(match[1]);
  const amount = match[2] === "gun" ? { days: count } : match[2] === "hafta" ? { weeks: count } : { months: count };
  const before = match[3] ? match[3] === "once" : direction === "past";
  return before ? today.subtract(amount) : today.add(amount);
};

const weekday: Reader = (text, today, direction) => {
  const match = /^(?:(gecen|bu|gelecek|onumuzdeki|haftaya) )?(?:hafta )?([a-z]+)(?: gun[a-z]*)?$/u.exec(text);
  if (!match) return null;
  const target = weekdayOf(match[2]!);
  if (target === null) return null;
  const todayIndex = weekdayIndex(today);
  const monday = today.subtract({ days: todayIndex });
  switch (match[1]) {
    case "gecen":
      return monday.add({ days: target - 7 });
    case "bu":
      return monday.add({ days: target });
    case "gelecek":
    case "onumuzdeki":
    case "haftaya":
      return monday.add({ days: target + 7 });
    default:
      return direction === "past"
        ? today.subtract({ days: (todayIndex - target + 7) % 7 })
        : today.add({ days: (target - todayIndex + 7) % 7 });
  }
};

const monthRelative: Reader = (text, today) => {
  const match = /^(?:(gecen|bu|gelecek|onumuzdeki) )?ay(?:in)? ?(.*)$/u.exec(text);
  if (!match) return null;
  const shift = match[1] === "gecen" ? -1 : match[1] === "gelecek" || match[1] === "onumuzdeki" ? 1 : 0;
  const first = new CalendarDate(today.year, today.month, 1).add({ months: shift });
  const last = daysInMonth(first.year, first.month);
  const rest = match[2]!;
  if (rest.startsWith("basi") || rest.startsWith("ilk gun")) return first;
  if (rest.startsWith("sonu") || rest.startsWith("son gun")) return first.set({ day: last });
  const day = /^(\d{1,2})(?!\d)/u.exec(rest);
  if (!day) return null;
  const value = Number(day[1]);
  return value >= 1 && value <= last ? first.set({ day: value }) : null;
};

const dayOfMonth: Reader = (text, today, direction) => {
  const match = /^(\d{1,2})$/u.exec(text);
  if (!match) return null;
  const day = Number(match[1]);
  const start = new CalendarDate(today.year, today.month, 1);
  for (let step = 0; step < 12; step++) {
    const month = direction === "past" ? start.subtract({ months: step }) : start.add({ months: step });
    const date = makeDate(month.year, month.month, day);
    if (date && fits(date, today, direction)) return date;
  }
  return null;
};

const numericDate: Reader = (text, today, direction) => {
  const iso = /^(\d{4})-(\d{1,2})-(\d{1,2})$/u.exec(text);
  if (iso) return makeDate(Number(iso[1]), Number(iso[2]), Number(iso[3]));
  const separated = /^(\d{1,2})[./-](\d{1,2})(?:[./-](\d{2}|\d{4}))?\.?$/u.exec(text);
  if (separated) return withYear(Number(separated[1]), Number(separated[2]), separated[3], today, direction);
  const digits = /^(\d{2})(\d{2})(\d{2}|\d{4})?$/u.exec(text);
  if (digits) return withYear(Number(digits[1]), Number(digits[2]), digits[3], today, direction);
  return null;
};

const dayAndMonthName: Reader = (text, today, direction) => {
  const match = /^(\d{1,2}) ([a-z]+)(?: (\d{2}|\d{4}))?$/u.exec(text);
  if (!match) return null;
  const month = monthOf(match[2]!);
  if (month === null) return null;
  return withYear(Number(match[1]), month, match[3], today, direction);
};

const READERS: readonly Reader[] = [offset, countAndUnit, weekday, monthRelative, dayOfMonth, numericDate, dayAndMonthName];

const KEYWORDS: Record<string, number> = { bugun: 0, dun: -1, yarin: 1, oburgun: 2 };

/**
 * The date a Turkish phrase means ("dün", "cuma", "15.10", "geçen ay sonu"), or null. Incomplete phrases are
 * completed towards the past or the future of `today`.
 */
export function parseTurkishDate(text: string, today: CalendarDate, direction: DateDirection | string = "future"): CalendarDate | null {
  const wanted: DateDirection = direction === "past" ? "past" : "future";
  const normal = normalizeDatePhrase(text);
  if (normal.length > MAX_PHRASE_LENGTH || normal === "") return null;
  const keyword = KEYWORDS[normal.replace(/ /gu, "")];
  if (keyword !== undefined) return today.add({ days: keyword });
  for (const read of READERS) {
    const date = read(normal, today, wanted);
    if (date) return date;
  }
  return null;
}
