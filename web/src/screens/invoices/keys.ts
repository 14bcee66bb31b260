// The modifier of these screens' shortcuts; their hints are written by the platform's one rule.
import { IS_MAC } from "../../native/platform";

export function hasModifier(event: KeyboardEvent | WheelEvent, mac = IS_MAC): boolean {
  return mac ? event.metaKey : event.ctrlKey;
}

export function isDialogOpen(): boolean {
  return document.querySelector('[role="dialog"], [role="alertdialog"]') !== null;
}
