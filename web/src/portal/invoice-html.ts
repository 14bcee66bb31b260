// The portal's own invoice view, made safe to show and to print: its scripts go, and the QR code
// that its scripts would have drawn is put in as an image.
import QRCode from "qrcode";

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
const QR_CODE_EMPTY = new RegExp(`(<div\\b[^>]*${ID_ATTRIBUTE("qrcode")}[^>]*>)(\\s*)(</div\\s*>)`, "i");
const SCRIPT = /<script\b[\s\S]*?<\/script\s*>/gi;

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

export async function prepareInvoiceHtml(html: string): Promise<string> {
  const withoutScripts = html.replace(SCRIPT, "");
  const value = extractQrValue(withoutScripts);
  if (value === undefined) return withoutScripts;
  const svg = await QRCode.toString(value, {
    type: "svg",
    errorCorrectionLevel: "H",
    margin: 0,
    color: { dark: "#000000", light: "#ffffff" },
  });
  const image = `<img alt="Karekod" height="220" width="220" src="data:image/svg+xml;base64,${base64Utf8(svg)}">`;
  return withoutScripts.replace(QR_CODE_EMPTY, (_whole, open: string, _space: string, close: string) => open + image + close);
}
