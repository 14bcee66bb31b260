// The once-per-run update check and the install with progress (the settings screen shows the same
// progress with its own bar).
import { check, type DownloadEvent, type Update } from "@korvane/framework/updater";
import { relaunch } from "@korvane/framework/app";
import { toast } from "@korvane/ui";
import { useEffect } from "react";
import { gibErrorText } from "../portal/catalog";

export const UPDATE_TOAST_ID = "update";

export interface AvailableUpdate {
  version: string;
  downloadAndInstall(onEvent?: (event: DownloadEvent) => void): Promise<void>;
}

/** The framework updater's check; outside the application it fails. */
export function checkForUpdate(): Promise<Update | null> {
  return check();
}

/**
 * Downloads and installs the update, reporting the share received (0 to 1), or null while the
 * server announced no length; then restarts the program.
 */
export async function installUpdateWithProgress(
  update: AvailableUpdate,
  onProgress?: (share: number | null) => void,
  restart: () => Promise<unknown> = relaunch,
): Promise<void> {
  let total = 0;
  let received = 0;
  await update.downloadAndInstall((event) => {
    if (event.event === "Started") {
      total = event.data.contentLength ?? 0;
      onProgress?.(total > 0 ? 0 : null);
    } else if (event.event === "Progress") {
      received += event.data.chunkLength;
      onProgress?.(total > 0 ? Math.min(received / total, 1) : null);
    }
  });
  await restart();
}

export async function installUpdate(update: AvailableUpdate): Promise<void> {
  toast.loading("Güncelleme indiriliyor…", { id: UPDATE_TOAST_ID });
  try {
    await installUpdateWithProgress(update);
  } catch (error) {
    toast.error("Güncelleme yüklenemedi", { id: UPDATE_TOAST_ID, description: gibErrorText(error) });
  }
}

let updateCheckStarted = false;

export async function runUpdateCheck(
  checkNow: () => Promise<AvailableUpdate | null> = checkForUpdate,
): Promise<void> {
  if (updateCheckStarted) return;
  updateCheckStarted = true;
  const update = await checkNow().catch(() => null);
  if (!update) return;
  toast.message(`Yeni sürüm var: ${update.version}`, {
    id: UPDATE_TOAST_ID,
    description: "Yüklendikten sonra Korvane yeniden başlar.",
    duration: Infinity,
    action: { label: "Yükle", onClick: () => void installUpdate(update) },
  });
}

/** The update check, at most once per page load however often the root renders. */
export function useUpdateCheck(): void {
  useEffect(() => {
    void runUpdateCheck();
  }, []);
}
