// Where the focus goes when a dialog closes. A dialog whose opener has gone (a toast's button, the
// palette that chose "import") would leave the focus on the page body, and the next Tab would start
// again at the top of the window. The controls focused outside every dialog are remembered, newest
// last, so a closing dialog returns to the newest one still on the page.
import { lastInputWasKeyboard } from "./popup.ts";

const REMEMBERED = 8;
const outside: HTMLElement[] = [];

if (typeof document !== "undefined") {
  document.addEventListener(
    "focusin",
    (event) => {
      const target = event.target;
      if (!(target instanceof HTMLElement) || target === document.body) return;
      if (target.closest("[role=dialog], [role=alertdialog]")) return;
      const known = outside.indexOf(target);
      if (known >= 0) outside.splice(known, 1);
      outside.push(target);
      if (outside.length > REMEMBERED) outside.shift();
    },
    true,
  );
}

/** The `finalFocus` of the kit's dialogs: that control, or the library's own choice when none is left. */
export function dialogFinalFocus(): HTMLElement | true {
  for (let i = outside.length - 1; i >= 0; i--) if (outside[i]!.isConnected) return outside[i]!;
  return true;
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
