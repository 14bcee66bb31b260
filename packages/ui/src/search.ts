/**
 * The search form of a text: Turkish lower-casing, "ı" read as "i", accents dropped. The invoice rules fold with
 * this same function, so a list filter and a lookup never disagree on what matches.
 */
export function foldTurkish(text: string): string {
  return text
    .trim()
    .toLocaleLowerCase("tr-TR")
    .replace(/ı/gu, "i")
    .normalize("NFD")
    .replace(/\p{M}/gu, "");
}

/** True when every word of the query occurs somewhere in the texts, in any order. */
export function matchesSearch(query: string, ...texts: ReadonlyArray<string | null | undefined>): boolean {
  const words = foldTurkish(query).split(/\s+/u).filter((word) => word !== "");
  if (words.length === 0) return true;
  const haystack = foldTurkish(texts.map((text) => text ?? "").join(" "));
  return words.every((word) => haystack.includes(word));
}
