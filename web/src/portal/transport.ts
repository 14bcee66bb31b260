// The HTTP shape the portal client and the bulletin reader need: a subset of the standard fetch,
// so that the framework's HTTP facility, the environment's fetch and test transports all fit.

export interface HeadersLike {
  get(name: string): string | null;
  forEach(callback: (value: string, name: string) => void): void;
  getSetCookie?: () => string[];
}

export interface ResponseLike {
  status: number;
  ok: boolean;
  headers: HeadersLike;
  text(): Promise<string>;
  arrayBuffer(): Promise<ArrayBuffer>;
}

export interface RequestInitLike {
  method: "GET" | "POST";
  headers: Record<string, string>;
  body?: string;
  signal?: AbortSignal;
}

export type FetchLike = (url: string, init: RequestInitLike) => Promise<ResponseLike>;

/** The environment's own fetch, when no other is given. */
export const environmentFetch: FetchLike = (url, init) => globalThis.fetch(url, init);
