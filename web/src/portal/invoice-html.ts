// The portal's own invoice view, made safe to show and to print: its scripts go, and the QR code
// that its scripts would have drawn is put in as an image.

const NAMED_ENTITIES: Record<string, string> = {
  amp: "&",
  lt: "<",
  gt: ">",
  quot: '"',
  apos: "'",
  nbsp: "\u00a0",
};

export function decodeHtmlEntities(text: string): string {
  return text.replace(/&(#[xX]?[0-9a-fA-F]+|[a-zA-Z]+);/g, (whole, body: string) => {
    if (body.startsWith("#")) {
      const hex = body[1] === "x" || body[1] === "X";
      const digits = body.slice(hex ? 2 : 1);
      if (!(hex ? /^[0-9a-fA-F]+$/ : /^[0-9]+$/).test(digits)) return whole;
      const code = Number.parseInt(digits, hex ? 16 : 10);
      return code <= 0x10ffff ? String.fromCodePoint(code) : whole;
    }
    return NAMED_ENTITIES[body.toLowerCase()] ?? whole;
  });
}

const ID_ATTRIBUTE = (id: string) => `\\bid\\s*=\\s*(?:"${id}"|'${id}'|${id}(?=[\\s>/]))`;
const QR_VALUE = new RegExp(`<div\\b[^>]*${ID_ATTRIBUTE("qrvalue")}[^>]*>([\\s\\S]*?)</div\\s*>`, "i");

export function extractQrValue(html: string): string | undefined {
  const content = QR_VALUE.exec(html)?.[1];
  if (content === undefined || content.trim() === "") return undefined;
  return decodeHtmlEntities(content);
}

function base64Utf8(text: string): string {
  let binary = "";
  for (const byte of new TextEncoder().encode(text)) binary += String.fromCharCode(byte);
  return btoa(binary);
}

/** Attributes whose value a browser follows as a link or loads; a "javascript:" one is a script. */
const URL_ATTRIBUTES = new Set(["href", "src", "action", "formaction", "xlink:href", "data"]);
/** Control characters and spaces a browser skips before the scheme of a URL. */
const URL_LEADING_IGNORED = /^[\u0000-\u0020]+/u;
const TAB_OR_NEWLINE = /[\t\n\r]/gu;

function isScriptUrl(value: string): boolean {
  return /^javascript:/iu.test(value.replace(URL_LEADING_IGNORED, "").replace(TAB_OR_NEWLINE, ""));
}

function isRefresh(meta: Element): boolean {
  return meta.getAttribute("http-equiv")!.trim().toLowerCase() === "refresh";
}

/** What would run a script or leave the document: script elements, handlers, refreshes; as removals. */
function activeContent(doc: Document): (() => void)[] {
  const removals: (() => void)[] = [];
  for (const script of doc.querySelectorAll("script")) removals.push(() => script.remove());
  for (const meta of doc.querySelectorAll("meta[http-equiv]")) if (isRefresh(meta)) removals.push(() => meta.remove());
  for (const element of doc.querySelectorAll("*"))
    for (const { name, value } of element.attributes) {
      const lower = name.toLowerCase();
      if (lower.startsWith("on") || (URL_ATTRIBUTES.has(lower) && isScriptUrl(value)))
        removals.push(() => element.removeAttribute(name));
    }
  return removals;
}

/** The document type as written, so that the page keeps its layout mode (a missing one means quirks). */
function doctypeText(doc: Document): string {
  const type = doc.doctype;
  if (!type) return "";
  let text = `<!DOCTYPE ${type.name}`;
  if (type.publicId !== "") text += ` PUBLIC "${type.publicId}"`;
  if (type.systemId !== "") text += `${type.publicId === "" ? " SYSTEM" : ""} "${type.systemId}"`;
  return `${text}>`;
}

const serialize = (doc: Document) => doctypeText(doc) + doc.documentElement.outerHTML;
const parse = (html: string) => new DOMParser().parseFromString(html, "text/html");

export const UNSAFE_INVOICE_HTML = "The portal's invoice view could not be made safe.";
const MAX_CLEANING_ROUNDS = 4;

/**
 * The portal's page parsed as the web view parses it, with all active content taken out. Done only
 * when its markup reads back as the same inert document: serialising can form markup that the first
 * parse did not see (text of a style element turning into elements, for one).
 */
function inertInvoiceDocument(html: string): Document {
  let doc = parse(html);
  for (let round = 0; round < MAX_CLEANING_ROUNDS; round++) {
    for (const remove of activeContent(doc)) remove();
    const markup = serialize(doc);
    const again = parse(markup);
    if (activeContent(again).length === 0 && serialize(again) === markup) return again;
    doc = again;
  }
  throw new Error(UNSAFE_INVOICE_HTML);
}

export async function prepareInvoiceHtml(html: string): Promise<string> {
  const doc = inertInvoiceDocument(html);
  const value = extractQrValue(serialize(doc));
  const holder = doc.getElementById("qrcode");
  if (value !== undefined && holder?.localName === "div" && holder.children.length === 0 && holder.textContent!.trim() === "") {
    // The encoder is needed only for an invoice's view, not at start.
    const { default: QRCode } = await import("qrcode");
    const svg = await QRCode.toString(value, {
      type: "svg",
      errorCorrectionLevel: "H",
      margin: 0,
      color: { dark: "#000000", light: "#ffffff" },
    });
    const image = doc.createElement("img");
    image.setAttribute("alt", "Karekod");
    image.setAttribute("height", "220");
    image.setAttribute("width", "220");
    image.setAttribute("src", `data:image/svg+xml;base64,${base64Utf8(svg)}`);
    holder.replaceChildren(image);
  }
  return serialize(doc);
}
