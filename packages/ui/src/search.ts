/**
 * The search form of a text: Turkish lower-casing, "ı" read as "i", accents dropped. A copy of the invoice rules'
 * folding, kept here because the kit does not depend on the application.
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
