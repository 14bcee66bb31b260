// The page's side of the updater: check for a newer signed version, then download and install it
// with progress. Progress arrives as native events tagged with a channel number of this page.
import { invoke, listen, type NativeEvent } from "./index.ts";

export type DownloadEvent =
  | { event: "Started"; data: { contentLength?: number } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

interface UpdateMetadata {
  rid: number;
  version: string;
  currentVersion: string;
  date: string;
  body: string;
}

interface ProgressPayload {
  channel: number;
  event: "Started" | "Progress" | "Finished";
  data: { contentLength?: number | null; chunkLength?: number };
}

const PROGRESS_EVENT = "framework:updater";
let nextChannel = 1;

function toEvent(payload: ProgressPayload): DownloadEvent {
  if (payload.event === "Started") {
    const length = payload.data.contentLength;
    return { event: "Started", data: typeof length === "number" ? { contentLength: length } : {} };
  }
  if (payload.event === "Progress") return { event: "Progress", data: { chunkLength: payload.data.chunkLength ?? 0 } };
  return { event: "Finished" };
}

async function withProgress<T>(
  command: string,
  rid: number,
  onEvent: ((event: DownloadEvent) => void) | undefined,
): Promise<T> {
  if (!onEvent) return invoke<T>(command, { rid });
  const channel = nextChannel++;
  const stop = await listen<ProgressPayload>(PROGRESS_EVENT, (e: NativeEvent<ProgressPayload>) => {
    if (e.payload.channel === channel) onEvent(toEvent(e.payload));
  });
  try {
    return await invoke<T>(command, { rid, channel });
  } finally {
    stop();
  }
}

export class Update {
  readonly version: string;
  readonly currentVersion: string;
  readonly date: string;
  readonly body: string;
  private readonly rid: number;

  constructor(metadata: UpdateMetadata) {
    this.rid = metadata.rid;
    this.version = metadata.version;
    this.currentVersion = metadata.currentVersion;
    this.date = metadata.date;
    this.body = metadata.body;
  }

  /** Downloads and verifies the update; it stays on the native side until install(). */
  download(onEvent?: (event: DownloadEvent) => void): Promise<void> {
    return withProgress<null>("updater/download", this.rid, onEvent).then(() => undefined);
  }

  install(): Promise<void> {
    return invoke<null>("updater/install", { rid: this.rid }).then(() => undefined);
  }

  downloadAndInstall(onEvent?: (event: DownloadEvent) => void): Promise<void> {
    return withProgress<null>("updater/download_and_install", this.rid, onEvent).then(() => undefined);
  }
}

/** A newer signed version from the update server, or null. */
export async function check(): Promise<Update | null> {
  const metadata = await invoke<UpdateMetadata | null>("updater/check");
  return metadata ? new Update(metadata) : null;
}
