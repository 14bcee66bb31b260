// The palette's matching: Turkish case folding, dotless i as i and accents dropped, so that a
// query typed on any keyboard finds the entry; every word of the query must occur.

export function foldCommandText(text: string): string {
  return text.toLocaleLowerCase("tr-TR").replaceAll("ı", "i").normalize("NFD").replace(/\p{M}/gu, "");
}

/** 1 when every word of the query occurs in the value or its keywords, else 0. */
export function commandFilter(value: string, query: string, keywords?: readonly string[]): number {
  const haystack = foldCommandText([value, ...(keywords ?? [])].join(" "));
  const words = foldCommandText(query).split(/\s+/u).filter((word) => word !== "");
  return words.every((word) => haystack.includes(word)) ? 1 : 0;
}
