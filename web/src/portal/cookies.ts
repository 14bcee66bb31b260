import type { ResponseLike } from "./transport";

/** Every set-cookie of a reply, in header order, cut before its first ";". */
export function responseCookies(response: Pick<ResponseLike, "headers">): string[] {
  const headers = response.headers;
  const raw: string[] = [];
  if (typeof headers.getSetCookie === "function") {
    raw.push(...headers.getSetCookie());
  } else {
    headers.forEach((value, name) => {
      if (name.toLowerCase() === "set-cookie") raw.push(value);
    });
  }
  return raw.map((line) => line.split(";")[0] ?? "").filter((cookie) => cookie !== "");
}

function cookieName(cookie: string): string {
  const at = cookie.indexOf("=");
  return at < 0 ? cookie : cookie.slice(0, at);
}

/** A name keeps its first place and takes its newest value; names compare exactly. */
export function mergeCookies(previous: readonly string[], next: readonly string[]): string[] {
  const merged: string[] = [];
  const places = new Map<string, number>();
  for (const cookie of [...previous, ...next]) {
    const name = cookieName(cookie);
    if (name === "") continue;
    const place = places.get(name);
    if (place === undefined) {
      places.set(name, merged.length);
      merged.push(cookie);
    } else {
      merged[place] = cookie;
    }
  }
  return merged;
}
