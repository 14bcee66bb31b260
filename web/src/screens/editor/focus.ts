// Takes the user to the first field that stops the invoice: opens the folded part it sits in and centres it.
export function focusTarget(element: HTMLElement): HTMLElement {
  if (element.getAttribute("role") !== "radiogroup") return element;
  const other = element.id ? document.getElementById(`${element.id}-other`) : null;
  if (other) return other;
  const radios = [...element.querySelectorAll<HTMLElement>('[role="radio"]')];
  return (
    radios.find((radio) => radio.getAttribute("aria-checked") === "true") ??
    radios.find((radio) => radio.getAttribute("aria-disabled") !== "true" && !radio.hasAttribute("disabled")) ??
    element
  );
}

export function focusFirstInvalid(root: HTMLElement | null): void {
  requestAnimationFrame(() => {
    const invalid = root?.querySelector<HTMLElement>('[aria-invalid="true"]');
    if (!invalid) return;
    const folded = invalid.closest("details");
    if (folded && !folded.open) folded.open = true;
    const target = focusTarget(invalid);
    target.scrollIntoView({ block: "center" });
    target.focus({ preventScroll: true });
  });
}
