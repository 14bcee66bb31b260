// The two toasts around a saved document: one while it is made, one that names the saved file and
// opens it or shows it in the file manager.
import { openPath, revealItemInDir } from "@korvane/framework/app";
import { Button, toast } from "@korvane/ui";

import { DESKTOP } from "../native/platform.ts";

import type { SavedFile } from "../native/save-file.ts";

export const REVEAL_LABEL = DESKTOP.reveal;
export const OPEN_LABEL = "Aç";
export const REVEAL_FAILED = "Dosya klasörde gösterilemedi. Taşınmış ya da silinmiş olabilir.";
export const OPEN_FAILED = "Dosya açılamadı. Taşınmış ya da silinmiş olabilir.";

const TOAST_DURATION = 8000;
/** The end of a long name (date, customer, number, extension) is what tells files apart. */
const KEPT_TAIL = 24;

export function showProgressToast(text: string, id: string | number): string | number {
  return toast.loading(text, { id, duration: TOAST_DURATION });
}

function FileName({ name }: { name: string }) {
  const chars = [...name];
  const head = chars.slice(0, -KEPT_TAIL).join("");
  const tail = chars.slice(-KEPT_TAIL).join("");
  return (
    <span title={name} style={{ display: "flex", minWidth: 0, whiteSpace: "nowrap" }}>
      <span style={{ overflow: "hidden", textOverflow: "ellipsis", flexShrink: 1 }}>{head}</span>
      <span style={{ flexShrink: 0 }}>{tail}</span>
    </span>
  );
}

function run(action: (path: string) => Promise<unknown>, path: string, failure: string): void {
  void action(path).catch(() => toast.error(failure));
}

function SavedDescription({ file }: { file: SavedFile }) {
  const { path } = file;
  return (
    <span style={{ display: "flex", flexDirection: "column", gap: ".5rem", minWidth: 0 }}>
      <FileName name={file.name} />
      {path !== null ? (
        <span style={{ display: "flex", gap: ".375rem" }}>
          <Button variant="outline" onClick={() => run(revealItemInDir, path, REVEAL_FAILED)}>
            {REVEAL_LABEL}
          </Button>
          <Button variant="outline" onClick={() => run(openPath, path, OPEN_FAILED)}>
            {OPEN_LABEL}
          </Button>
        </span>
      ) : null}
    </span>
  );
}

/** Replaces the progress toast of the same id. */
export function showSavedToast(id: string | number, text: string, file: SavedFile): string | number {
  return toast.success(text, {
    id,
    duration: TOAST_DURATION,
    closeButton: true,
    description: <SavedDescription file={file} />,
  });
}
