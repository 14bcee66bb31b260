// The test transport of the web modules: plain node:http, because Node's own fetch neither sends a
// Cookie header as given nor hands out every Set-Cookie. Headers go out exactly as the client set them.
import http from "node:http";
import https from "node:https";
import type { FetchLike, HeadersLike, ResponseLike } from "../../web/src/portal/transport";

class RawHeaders implements HeadersLike {
  constructor(private readonly pairs: [string, string][]) {}
  get(name: string): string | null {
    const wanted = name.toLowerCase();
    const values = this.pairs.filter(([n]) => n.toLowerCase() === wanted).map(([, v]) => v);
    return values.length === 0 ? null : values.join(", ");
  }
  forEach(callback: (value: string, name: string) => void): void {
    for (const [name, value] of this.pairs) callback(value, name.toLowerCase());
  }
}

/** A transport over node:http, or node:https trusting `ca` for https URLs. */
export function createNodeFetch({ ca }: { ca?: string } = {}): FetchLike {
  return (url, init) => send(url, init, ca);
}

export const nodeFetch: FetchLike = createNodeFetch();

const send = (url: string, init: Parameters<FetchLike>[1], ca: string | undefined) =>
  new Promise<ResponseLike>((resolve, reject) => {
    const target = new URL(url);
    const secure = target.protocol === "https:";
    const request = (secure ? https : http).request(
      {
        ...(secure && ca ? { ca } : {}),
        host: target.hostname,
        port: target.port,
        path: target.pathname + target.search,
        method: init.method,
        headers: init.body === undefined ? init.headers : { ...init.headers, "content-length": Buffer.byteLength(init.body) },
        signal: init.signal,
      },
      (response) => {
        const chunks: Buffer[] = [];
        response.on("data", (chunk: Buffer) => chunks.push(chunk));
        response.on("error", reject);
        response.on("end", () => {
          const bytes = Buffer.concat(chunks);
          const pairs: [string, string][] = [];
          for (let i = 0; i + 1 < response.rawHeaders.length; i += 2) {
            pairs.push([response.rawHeaders[i]!, response.rawHeaders[i + 1]!]);
          }
          const status = response.statusCode ?? 0;
          resolve({
            status,
            ok: status >= 200 && status <= 299,
            headers: new RawHeaders(pairs),
            text: async () => bytes.toString("utf8"),
            arrayBuffer: async () => bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer,
          });
        });
      },
    );
    request.on("error", reject);
    if (init.body !== undefined) request.write(init.body);
    request.end();
  });
