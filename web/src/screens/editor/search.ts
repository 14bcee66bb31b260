// The search of "/yeni": `kaynak` (a portal invoice to issue again) and `musteri` (a saved customer to start
// for), each a text or a number whose decimal text is not empty; anything else counts as absent.
export function searchText(value: unknown): string | undefined {
  if (typeof value === "string") return value === "" ? undefined : value;
  if (typeof value === "number") {
    const text = String(value);
    return text === "" ? undefined : text;
  }
  return undefined;
}

export interface EditorSearch {
  kaynak?: string;
  musteri?: string;
}

export function validateEditorSearch(search: Record<string, unknown>): EditorSearch {
  const kaynak = searchText(search.kaynak);
  const musteri = searchText(search.musteri);
  return { ...(kaynak !== undefined ? { kaynak } : {}), ...(musteri !== undefined ? { musteri } : {}) };
}
