// The body of an async function run in the gallery page. location.hash names the check
// ("#dialogs", "#select" …); the result is a JSON list of what is wrong, empty when the layout holds.
const check = location.hash.slice(1);
const problems = [];
const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
await document.fonts.ready;
await wait(900);
const all = (selector, root = document) => [...root.querySelectorAll(selector)];
const round = (n) => Math.round(n * 100) / 100;

// The alphabetic baseline of an element's first line: a zero-height inline block sits on it.
function textBaseline(element) {
  const marker = document.createElement("span");
  marker.style.cssText = "display:inline-block;width:0;height:0;vertical-align:baseline";
  element.prepend(marker);
  const y = marker.getBoundingClientRect().bottom;
  marker.remove();
  return y;
}

// A text input has no inner nodes to probe: a copy of it in a baseline-aligned row carries a marker
// to the engine's own baseline of the input's text.
function inputBaseline(input) {
  const row = document.createElement("div");
  row.style.cssText = "position:absolute;left:0;top:0;display:flex;align-items:baseline;visibility:hidden";
  const marker = document.createElement("span");
  marker.style.cssText = "display:inline-block;width:0;height:0";
  const copy = input.cloneNode(true);
  copy.removeAttribute("id");
  copy.style.width = `${input.getBoundingClientRect().width}px`;
  row.append(marker, copy);
  input.parentElement.append(row);
  const offset = marker.getBoundingClientRect().bottom - copy.getBoundingClientRect().top;
  row.remove();
  return input.getBoundingClientRect().top + offset;
}

// The words of an element's text grouped into its lines (by their top edge).
function lines(element) {
  const tops = new Map();
  const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    for (const match of node.data.matchAll(/\S+/gu)) {
      const range = document.createRange();
      range.setStart(node, match.index);
      range.setEnd(node, match.index + match[0].length);
      const top = Math.round(range.getBoundingClientRect().top);
      tops.set(top, [...(tops.get(top) ?? []), match[0]]);
    }
  }
  return [...tops.entries()].sort((a, b) => a[0] - b[0]).map(([, words]) => words);
}

function inflate(rect, by) {
  return { left: rect.left - by, right: rect.right + by, top: rect.top - by, bottom: rect.bottom + by };
}
const overlaps = (a, b) => Math.min(a.right, b.right) > Math.max(a.left, b.left) && Math.min(a.bottom, b.bottom) > Math.max(a.top, b.top);

if (check === "dialogs") {
  const bodies = all("[data-slot=dialog-body], [data-slot=alert-dialog-body]");
  if (bodies.length === 0) problems.push("no dialog body is open");
  for (const body of bodies)
    if (body.scrollWidth > body.clientWidth)
      problems.push(`${body.dataset.slot} scrolls sideways: scrollWidth ${body.scrollWidth}, clientWidth ${body.clientWidth}`);
} else if (check === "select") {
  const trigger = document.querySelector("[data-slot=select-trigger]");
  const popup = document.querySelector("[data-slot=select-content]");
  if (!trigger || !popup) problems.push("no open select");
  else {
    const [t, p] = [trigger.getBoundingClientRect(), popup.getBoundingClientRect()];
    if (Math.abs(t.left - p.left) > 0.5) problems.push(`the popup's left edge ${round(p.left)} is not the trigger's ${round(t.left)}`);
  }
} else if (check === "split") {
  const group = document.querySelector("[data-slot=split-button]");
  const halves = group ? [...group.children].filter((child) => child.matches("button")) : [];
  if (halves.length !== 2) problems.push("no split button with two halves");
  for (const [index, half] of halves.entries()) {
    const other = halves[1 - index];
    half.focus();
    await wait(50);
    if (!half.matches(":focus-visible")) {
      problems.push(`half ${index + 1} shows no keyboard focus`);
      continue;
    }
    const rings = [half, group].filter((element) => {
      const style = getComputedStyle(element);
      return style.outlineStyle !== "none" && parseFloat(style.outlineWidth) > 0;
    });
    if (rings.length === 0) problems.push(`half ${index + 1} has no focus ring`);
    for (const ring of rings) {
      const style = getComputedStyle(ring);
      const outer = inflate(ring.getBoundingClientRect(), parseFloat(style.outlineOffset) + parseFloat(style.outlineWidth));
      if (ring === half && overlaps(outer, other.getBoundingClientRect()))
        problems.push(`the focus ring of half ${index + 1} runs across the other half`);
    }
    half.blur();
  }
} else if (check === "settings") {
  const rows = all("[data-slot=settings-row]").filter((row) => row.querySelector("label") && row.querySelector("input"));
  if (rows.length === 0) problems.push("no settings row with a label and an input");
  for (const row of rows) {
    const label = row.querySelector("label");
    const difference = textBaseline(label) - inputBaseline(row.querySelector("input"));
    if (Math.abs(difference) > 1) problems.push(`“${label.textContent}” sits ${round(difference)}px off its input's text line`);
  }
} else if (check === "lists") {
  const lists = all("[role=listbox]");
  if (lists.length === 0) problems.push("no list");
  for (const list of lists) {
    const rows = all("[role=option]", list);
    const heights = rows.map((row) => round(row.getBoundingClientRect().height));
    if (Math.max(...heights) - Math.min(...heights) > 0.5)
      problems.push(`rows of “${list.getAttribute("aria-label")}” differ in height: ${[...new Set(heights)].join(", ")}`);
  }
} else if (check === "toasts") {
  const texts = all("[data-sonner-toast] :is([data-title], [data-description])");
  if (texts.length === 0) problems.push("no toast");
  for (const text of texts) {
    const broken = lines(text);
    if (broken.length > 1 && broken.at(-1).length < 2)
      problems.push(`“${text.textContent}” leaves “${broken.at(-1)[0]}” alone on its last line`);
  }
} else if (check === "menu") {
  const items = all("[data-slot=dropdown-menu-content] [role^=menuitem]");
  if (items.length === 0) problems.push("no open menu");
  const starts = items.map((item) => {
    const text = [...item.querySelectorAll("span")].find((span) => span.textContent.trim() !== "" && !span.closest("kbd"));
    return { name: item.textContent, left: round(text ? text.getBoundingClientRect().left : NaN) };
  });
  const first = starts[0]?.left;
  for (const start of starts)
    if (!(Math.abs(start.left - first) <= 0.5)) problems.push(`“${start.name}” starts at ${start.left}, the first item at ${first}`);
} else if (check === "ink") {
  // The same words in each text role of the kit, drawn as the page draws them and once in plain Inter
  // without anti-aliasing: the second is the coverage of the requested weight's own outlines, against
  // which the runner weighs the first in the host's snapshot. Weights are the tokens' two.
  const ROLES = [
    ["ground", "var(--foreground)", "var(--background)", "var(--font-sans)"],
    ["muted", "var(--muted-foreground)", "var(--background)", "var(--font-sans)"],
    ["primary", "var(--primary-foreground)", "var(--primary)", "var(--font-sans-inverse)"],
  ];
  const sheet = document.createElement("div");
  sheet.style.cssText = "position:fixed;inset:0 auto auto 0;z-index:2147483647;font-size:14px;line-height:32px";
  document.body.append(sheet);
  for (const [role, color, ground, family] of ROLES)
    for (const weight of [400, 500])
      for (const smoothing of ["auto", "none"]) {
        const row = document.createElement("div");
        row.dataset.sample = `${role} ${weight}${smoothing === "none" ? " coverage" : ""}`;
        row.style.cssText = `width:560px;height:32px;padding-left:8px;white-space:nowrap;color:${color};background:${ground};font-family:${smoothing === "none" ? '"Inter Variable"' : family};font-weight:${weight};-webkit-font-smoothing:${smoothing}`;
        row.textContent = "Fatura taslağı Müşteriler Hizmetler Ayarlar 0123456789";
        sheet.append(row);
      }
  await document.fonts.ready;
  await wait(300);
  const samples = all("[data-sample]", sheet).map((row) => {
    const rect = row.getBoundingClientRect();
    const style = getComputedStyle(row);
    return { name: row.dataset.sample, x: rect.left, y: rect.top, width: rect.width, height: rect.height, color: style.color, ground: style.backgroundColor };
  });
  // The kit's primary surfaces must take the family the samples were weighed in.
  const inverse = getComputedStyle(sheet.querySelector("[data-sample^=primary]")).fontFamily;
  for (const button of all("[data-slot=button][data-variant=default]"))
    if (getComputedStyle(button).fontFamily !== inverse)
      problems.push(`the primary button “${button.textContent}” is set in ${getComputedStyle(button).fontFamily}, not ${inverse}`);
  return JSON.stringify({ problems, samples });
} else {
  problems.push(`unknown check “${check}”`);
}
return JSON.stringify(problems);
