// The page's side of the framework: commands over the ipc:// channel and native events.

declare global {
  interface Window {
    __korvane?: { readonly desktop: boolean; dispatch(event: string, payload: unknown): void };
  }
}

const CHANNEL = "ipc://localhost/";

export interface InvokeOptions {
  headers?: Record<string, string>;
}

/** True inside the application window; false in an ordinary browser. */
export function isDesktopApp(): boolean {
  return typeof window !== "undefined" && window.__korvane?.desktop === true;
}

/**
 * Calls a native command. JSON arguments travel as one object; a byte array is sent raw. A JSON
 * answer is decoded, a raw answer arrives as a Uint8Array, and a failure rejects with the error text.
 */
export async function invoke<T = unknown>(
  command: string,
  args: Record<string, unknown> | Uint8Array = {},
  options: InvokeOptions = {},
): Promise<T> {
  const raw = args instanceof Uint8Array;
  const headers: Record<string, string> = {
    "Content-Type": raw ? "application/octet-stream" : "application/json",
    ...options.headers,
  };
  let response: Response;
  try {
    response = await fetch(CHANNEL + command, {
      method: "POST",
      headers,
      body: raw ? (args as Uint8Array<ArrayBuffer>) : JSON.stringify(args),
    });
  } catch (error) {
    throw error instanceof Error ? error.message : String(error);
  }
  const type = response.headers.get("Content-Type") ?? "";
  if (!response.ok) throw await response.text();
  if (type.startsWith("application/json")) return (await response.json()) as T;
  if (type.startsWith("application/octet-stream") || type.startsWith("application/pdf"))
    return new Uint8Array(await response.arrayBuffer()) as T;
  return (await response.text()) as T;
}

export interface NativeEvent<T> {
  event: string;
  payload: T;
}

export type UnlistenFn = () => void;

/** Subscribes to a native event; resolves to the function that ends the subscription. */
export async function listen<T>(event: string, handler: (event: NativeEvent<T>) => void): Promise<UnlistenFn> {
  const onEvent = (e: Event) => {
    const detail = (e as CustomEvent<NativeEvent<T>>).detail;
    if (detail && detail.event === event) handler(detail);
  };
  window.addEventListener("korvane:event", onEvent);
  if (isDesktopApp()) await invoke("event/listen", { event });
  return () => {
    window.removeEventListener("korvane:event", onEvent);
    if (isDesktopApp()) void invoke("event/unlisten", { event }).catch(() => {});
  };
}
