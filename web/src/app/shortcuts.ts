// The keyboard shortcuts of the window, one listener for the life of the layout.
import { useEffect, useRef, type Dispatch, type SetStateAction } from "react";
import { useAppActions } from "./actions";
import { NAV_SECTIONS } from "./nav";
import { isShortcutEvent } from "../native/platform";

export function useShortcuts(setPaletteOpen: Dispatch<SetStateAction<boolean>>): void {
  const actions = useAppActions();
  const latest = useRef(actions);
  latest.current = actions;

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (!isShortcutEvent(event)) return;
      const key = event.key.toLowerCase();
      if (key === "k") {
        event.preventDefault();
        setPaletteOpen((open) => !open);
        return;
      }
      const { goTo, newInvoice } = latest.current;
      let action: (() => void) | undefined;
      if (key === "n") action = newInvoice;
      else if (key === ",") action = () => goTo("/ayarlar");
      else {
        const section = NAV_SECTIONS.find((s) => s.key === key);
        if (section) action = () => goTo(section.to);
      }
      if (!action) return;
      event.preventDefault();
      setPaletteOpen(false);
      action();
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, [setPaletteOpen]);
}
