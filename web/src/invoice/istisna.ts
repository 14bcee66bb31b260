// Export-exemption (istisna) codes and the legal sentence each one writes into the invoice note.

export interface IstisnaRow {
  code: string;
  label: string;
  sentence: string;
}

export const ISTISNA_CODES: readonly IstisnaRow[] = [
  {
    code: "301",
    label: "Mal ihracatı",
    sentence:
      "301 - 11/1-a Mal ihracatı. Bu fatura 3065 sayılı KDV Kanunu'nun 11/1-a maddesi uyarınca mal ihracatı kapsamında KDV'den istisnadır.",
  },
  {
    code: "302",
    label: "Hizmet ihracatı",
    sentence:
      "302 - 11/1-a Hizmet ihracatı. Bu fatura 3065 sayılı KDV Kanunu'nun 11/1-a maddesi uyarınca hizmet ihracatı kapsamında KDV'den istisnadır.",
  },
  { code: "350", label: "Diğer", sentence: "350 - Diğerleri." },
];

const EXPORT_CODES = new Set(["301", "302"]);

export function isExportIstisna(code: string | null | undefined): boolean {
  return code != null && EXPORT_CODES.has(code);
}

interface KnownText {
  code: string;
  text: string;
}

function firstSentence(sentence: string): string | undefined {
  const end = sentence.indexOf(". ");
  return end < 0 ? undefined : sentence.slice(0, end + 1);
}

// Full sentences first, so that a full sentence in a note is always taken whole.
const KNOWN_TEXTS: readonly KnownText[] = [
  ...ISTISNA_CODES.map((row) => ({ code: row.code, text: row.sentence })),
  ...ISTISNA_CODES.flatMap((row) => {
    const short = firstSentence(row.sentence);
    return short === undefined ? [] : [{ code: row.code, text: short }];
  }),
];

export function istisnaCodeFromNote(note: string): string | undefined {
  return KNOWN_TEXTS.find((known) => note.includes(known.text))?.code;
}

interface Occurrence {
  start: number;
  end: number;
}

// Every place a known text stands; a shorter text inside a longer one already found is not counted again.
function occurrences(note: string): Occurrence[] {
  const found: Occurrence[] = [];
  for (const known of KNOWN_TEXTS) {
    let from = 0;
    for (;;) {
      const start = note.indexOf(known.text, from);
      if (start < 0) break;
      const end = start + known.text.length;
      if (!found.some((other) => start < other.end && other.start < end)) found.push({ start, end });
      from = start + 1;
    }
  }
  return found.sort((a, b) => a.start - b.start);
}

// The blanks before a removed text go with it, and at most one line break before those.
function removalStart(note: string, start: number): number {
  let at = start;
  while (at > 0 && (note[at - 1] === " " || note[at - 1] === "\t")) at -= 1;
  if (at > 0 && note[at - 1] === "\n") {
    at -= 1;
    if (at > 0 && note[at - 1] === "\r") at -= 1;
  }
  return at;
}

/** The note with the sentence of the code in place of any istisna text it held (or added in front). */
export function withIstisnaNote(code: string | null | undefined, note: string): string {
  const sentence = ISTISNA_CODES.find((row) => row.code === code)?.sentence;
  const found = occurrences(note);
  const first = found[0];
  if (first === undefined) {
    if (sentence === undefined) return note;
    return note === "" ? sentence : `${sentence}\n${note}`;
  }
  let rest = "";
  let at = first.end;
  for (const later of found.slice(1)) {
    const cut = Math.max(removalStart(note, later.start), at);
    rest += note.slice(at, cut);
    at = later.end;
  }
  rest += note.slice(at);
  const before = note.slice(0, first.start);
  if (sentence !== undefined) return before + sentence + rest;
  return (before + rest.replace(/^[\s]+/u, "")).replace(/[\s]+$/u, "");
}
