// Where the focus goes when a dialog closes. A dialog opened from another one (the palette choosing
// "import") or one whose opener has gone would leave the focus on the page body, and the next Tab
// would start again at the top of the window. The last control focused outside every dialog is the
// one that acted, so a closing dialog returns there while it is still on the page.
import { lastInputWasKeyboard } from "./popup.ts";

let lastOutside: HTMLElement | null = null;

if (typeof document !== "undefined") {
  document.addEventListener(
    "focusin",
    (event) => {
      const target = event.target;
      if (!(target instanceof HTMLElement) || target === document.body) return;
      if (target.closest("[role=dialog], [role=alertdialog]")) return;
      lastOutside = target;
    },
    true,
  );
}

/** The `finalFocus` of the kit's dialogs: that control, or the library's own choice when it is gone. */
export function dialogFinalFocus(): HTMLElement | true {
  return lastOutside?.isConnected ? lastOutside : true;
}

const TABBABLE = "button:not([disabled]), [href], input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex='-1'])";

/**
 * The `initialFocus` of the kit's dialogs: their first control, as the library chooses, but with its
 * ring shown when the dialog was opened from the keyboard. A focus moved by script shows no ring by
 * itself, and a keyboard user would not see where Enter lands.
 */
export function dialogInitialFocus(popup: { current: HTMLElement | null }): () => boolean {
  return () => {
    const first = popup.current?.querySelector<HTMLElement>(TABBABLE);
    if (!first) return true;
    first.focus({ focusVisible: lastInputWasKeyboard() });
    return false;
  };
}
