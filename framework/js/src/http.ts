// The framework's HTTP client for the page, shaped like the standard fetch. A page's own fetch may
// neither set Cookie or Referer nor read Set-Cookie; this one goes through the native facility,
// which sends the headers exactly as given and hands every Set-Cookie back on its own.
//
// Protocol with the native side (JSON arguments, "rid" = the request id the facility chose):
//   http/fetch            {url, method, headers: [name, value][], body?: text, bodyBase64?: text,
//                          connectTimeoutMs?, stallTimeoutMs?}          -> rid (number)
//   http/fetch_send       {rid}  -> {status, statusText, url, headers: [name, value][]}
//   http/fetch_read_body  {rid}  -> raw bytes of the next chunk; an empty answer ends the body
//   http/fetch_cancel     {rid}  -> null (stops the request, wherever it is)
//   http/fetch_cancel_body{rid}  -> null (drops the rest of the body)
import { invoke } from "./index.ts";

export type InvokeFn = <T>(command: string, args?: Record<string, unknown> | Uint8Array) => Promise<T>;

export interface HttpRequestInit {
  method?: string;
  headers?: Record<string, string> | [string, string][];
  body?: string | Uint8Array;
  signal?: AbortSignal;
  /** Limits of the native side, milliseconds; its defaults when absent. */
  connectTimeoutMs?: number;
  stallTimeoutMs?: number;
}

interface SendReply {
  status: number;
  statusText: string;
  url: string;
  headers: [string, string][];
}

/** Reply headers in arrival order; Set-Cookie lines are never joined. */
export class HttpHeaders {
  readonly #pairs: [string, string][];
  constructor(pairs: [string, string][]) {
    this.#pairs = pairs.map(([name, value]) => [name.toLowerCase(), value]);
  }
  get(name: string): string | null {
    const wanted = name.toLowerCase();
    const values = this.#pairs.filter(([n]) => n === wanted).map(([, v]) => v);
    return values.length === 0 ? null : values.join(", ");
  }
  has(name: string): boolean {
    return this.get(name) !== null;
  }
  getSetCookie(): string[] {
    return this.#pairs.filter(([n]) => n === "set-cookie").map(([, v]) => v);
  }
  forEach(callback: (value: string, name: string) => void): void {
    for (const [name, value] of this.#pairs) callback(value, name);
  }
  entries(): IterableIterator<[string, string]> {
    return this.#pairs.map(([n, v]) => [n, v] as [string, string])[Symbol.iterator]();
  }
  [Symbol.iterator](): IterableIterator<[string, string]> {
    return this.entries();
  }
}

function abortError(signal: AbortSignal): unknown {
  return signal.reason ?? new DOMException("The operation was aborted.", "AbortError");
}

function base64(bytes: Uint8Array): string {
  let binary = "";
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary);
}

export class HttpResponse {
  readonly status: number;
  readonly statusText: string;
  readonly url: string;
  readonly ok: boolean;
  readonly headers: HttpHeaders;
  #used = false;

  constructor(
    reply: SendReply,
    private readonly readBody: () => Promise<Uint8Array>,
  ) {
    this.status = reply.status;
    this.statusText = reply.statusText;
    this.url = reply.url;
    this.ok = reply.status >= 200 && reply.status <= 299;
    this.headers = new HttpHeaders(reply.headers);
  }

  get bodyUsed(): boolean {
    return this.#used;
  }

  async bytes(): Promise<Uint8Array> {
    if (this.#used) throw new TypeError("Body has already been consumed.");
    this.#used = true;
    return this.readBody();
  }
  async arrayBuffer(): Promise<ArrayBuffer> {
    const bytes = await this.bytes();
    return bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer;
  }
  async text(): Promise<string> {
    return new TextDecoder().decode(await this.bytes());
  }
  async json(): Promise<unknown> {
    return JSON.parse(await this.text());
  }
}

export function createHttpFetch(invoke: InvokeFn) {
  return async function fetch(input: string | URL, init: HttpRequestInit = {}): Promise<HttpResponse> {
    const signal = init.signal;
    if (signal?.aborted) throw abortError(signal);
    const headers = Array.isArray(init.headers) ? init.headers : Object.entries(init.headers ?? {});
    const args: Record<string, unknown> = {
      url: String(input),
      method: (init.method ?? "GET").toUpperCase(),
      headers,
    };
    if (typeof init.body === "string") args.body = init.body;
    else if (init.body instanceof Uint8Array) args.bodyBase64 = base64(init.body);
    if (init.connectTimeoutMs !== undefined) args.connectTimeoutMs = init.connectTimeoutMs;
    if (init.stallTimeoutMs !== undefined) args.stallTimeoutMs = init.stallTimeoutMs;

    const rid = await invoke<number>("http/fetch", args);
    let settled = false;
    const onAbort = () => {
      if (!settled) void invoke("http/fetch_cancel", { rid }).catch(() => undefined);
    };
    signal?.addEventListener("abort", onAbort, { once: true });
    const raceAbort = <T>(promise: Promise<T>): Promise<T> =>
      signal
        ? Promise.race([
            promise,
            new Promise<never>((_, reject) => {
              if (signal.aborted) reject(abortError(signal));
              signal.addEventListener("abort", () => reject(abortError(signal)), { once: true });
            }),
          ])
        : promise;

    let reply: SendReply;
    try {
      reply = await raceAbort(invoke<SendReply>("http/fetch_send", { rid }));
    } catch (error) {
      settled = true;
      signal?.removeEventListener("abort", onAbort);
      throw error;
    }

    const readBody = async (): Promise<Uint8Array> => {
      const chunks: Uint8Array[] = [];
      try {
        for (;;) {
          const chunk = await raceAbort(invoke<Uint8Array>("http/fetch_read_body", { rid }));
          if (!(chunk instanceof Uint8Array) || chunk.length === 0) break;
          chunks.push(chunk);
        }
      } catch (error) {
        void invoke("http/fetch_cancel_body", { rid }).catch(() => undefined);
        throw error;
      } finally {
        settled = true;
        signal?.removeEventListener("abort", onAbort);
      }
      const total = chunks.reduce((n, c) => n + c.length, 0);
      const all = new Uint8Array(total);
      let at = 0;
      for (const chunk of chunks) {
        all.set(chunk, at);
        at += chunk.length;
      }
      return all;
    };
    return new HttpResponse(reply, readBody);
  };
}

/** The framework's fetch, through the HTTP facility. */
export const fetch = createHttpFetch(invoke);
