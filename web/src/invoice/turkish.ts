// Turkish-aware text helpers shared by every lookup, list filter and name comparison.

import { foldTurkish } from "@korvane/ui/search.ts";

// The kit's folding is the one search form of the whole application ("  IĞDIR " and "Iğdır" both give "igdir").
export { foldTurkish };

const NON_WORD = /[^\p{L}\p{N}]+/u;

/** Upper-cases under Turkish rules ("i" → "İ", "ı" → "I"). */
export function upperTurkish(text: string): string {
  return text.toLocaleUpperCase("tr-TR");
}

/** Lower-cases under Turkish rules ("I" → "ı", "İ" → "i"). */
export function lowerTurkish(text: string): string {
  return text.toLocaleLowerCase("tr-TR");
}


export function searchWords(text: string): string[] {
  return foldTurkish(text)
    .split(NON_WORD)
    .filter((word) => word !== "");
}

/** True when every word of the query starts at least one word of the texts; an empty query matches all. */
export function matchesWordPrefixes(query: string, ...texts: string[]): boolean {
  const wanted = searchWords(query);
  if (wanted.length === 0) return true;
  const words = texts.flatMap(searchWords);
  return wanted.every((prefix) => words.some((word) => word.startsWith(prefix)));
}

/** Turkish collation, used wherever a list of names is shown in order. */
export const turkishCollator = new Intl.Collator("tr-TR");

export function collapseSpaces(text: string): string {
  return text.trim().replace(/\s+/gu, " ");
}
