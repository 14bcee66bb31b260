// One call for every document download: into Downloads inside the app, a browser download outside.
import { isDesktopApp } from "@korvane/framework";

import { saveDownload } from "./documents";

export type SavedFile = {
  /** The file name actually used; it may carry a copy number. */
  name: string;
  /** The absolute path of the saved file; null when a browser download took it. */
  path: string | null;
};

export async function saveFile(blob: Blob, name: string): Promise<SavedFile> {
  if (!isDesktopApp()) {
    const url = URL.createObjectURL(blob);
    const link = document.createElement("a");
    link.href = url;
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    URL.revokeObjectURL(url);
    return { name, path: null };
  }
  const bytes = new Uint8Array(await blob.arrayBuffer());
  const path = await saveDownload(bytes, name);
  return { name: path.slice(path.lastIndexOf("/") + 1), path };
}
