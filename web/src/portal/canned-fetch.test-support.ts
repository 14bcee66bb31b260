// A canned transport for unit tests: answers each request from a list and records what was sent.
import type { FetchLike, RequestInitLike, ResponseLike } from "./transport";

export interface CannedReply {
  status?: number;
  body?: string | Uint8Array;
  setCookies?: string[];
  error?: unknown;
}

export function cannedResponse(reply: CannedReply): ResponseLike {
  const status = reply.status ?? 200;
  const body = reply.body ?? "";
  const bytes = typeof body === "string" ? new TextEncoder().encode(body) : body;
  const cookies = reply.setCookies ?? [];
  return {
    status,
    ok: status >= 200 && status <= 299,
    headers: {
      get: (name) => (name.toLowerCase() === "set-cookie" && cookies.length ? cookies.join(", ") : null),
      forEach: (callback) => cookies.forEach((value) => callback(value, "set-cookie")),
    },
    text: async () => new TextDecoder().decode(bytes),
    arrayBuffer: async () => bytes.slice().buffer as ArrayBuffer,
  };
}

export function cannedFetch(replies: CannedReply[]) {
  const sent: { url: string; init: RequestInitLike }[] = [];
  const fetch: FetchLike = async (url, init) => {
    sent.push({ url, init });
    const reply = replies.shift() ?? { status: 500, body: "no canned reply left" };
    if (reply.error !== undefined) throw reply.error;
    return cannedResponse(reply);
  };
  return { fetch, sent };
}

export const json = (value: unknown): string => JSON.stringify(value);
