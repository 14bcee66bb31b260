import { describe, expect, it } from "vitest";
import {
  BANK_CODES,
  bankNameFromIban,
  normalizeCompanyField,
  validateCompanyField,
  type CompanyFieldKind,
} from "./fields";
import { companyFieldChange, companyFieldLeave } from "./edit";
import { LOGO_TEXTS, imageHeaderSize, prepareLogo, type LogoRaster } from "./logo";

describe("company field rules", () => {
  it.each<[CompanyFieldKind | undefined, string, string | undefined]>([
    ["iban", "   ", undefined],
    ["iban", "TR33 0006 1005 1978 6457 8413 26", undefined],
    ["iban", "TR33 0006 1005 1978 6457 8413 2", "IBAN, TR ve 24 rakamdan oluşur. Eksik ya da fazla haneyi düzelt."],
    ["iban", "TR34 0006 1005 1978 6457 8413 26", "Bu IBAN’ın kontrol haneleri tutmuyor. Numarayı kontrol et."],
    ["taxID", "123456789", "VKN 10, TCKN 11 haneli olur. Yalnızca rakam yaz."],
    ["taxID", "1234567891", "Bu VKN’nin kontrol hanesi tutmuyor. Numarayı kontrol et."],
    ["taxID", "10000000146", undefined],
    ["taxID", "10000000147", "Bu TCKN’nin kontrol haneleri tutmuyor. Numarayı kontrol et."],
    ["phone", "+90", undefined],
    ["phone", "+90 532", "Telefonu ülke koduyla yaz, örneğin +90 532 123 45 67 ya da +49 30 1234 5678"],
    ["swift", "TCZBTR2A", undefined],
    ["swift", "TCZB", "SWIFT kodu 8 ya da 11 harf ve rakamdan oluşur. Örnek: TCZBTR2AXXX"],
    ["email", "muhasebe@firma", "E-postayı muhasebe@firma.com.tr biçiminde yaz"],
    [undefined, "anything", undefined],
  ])("%s %j → %s", (kind, value, message) => {
    expect(validateCompanyField(kind, value)).toBe(message);
  });

  it.each<[CompanyFieldKind | undefined, string, string]>([
    ["iban", "tr33 00061 005197864 57841326", "TR33 0006 1005 1978 6457 8413 26"],
    ["phone", "+90 ", ""],
    ["phone", "05321234567", "+90 532 123 45 67"],
    ["swift", " tczb tr2a xxx", "TCZBTR2AXXX"],
    ["taxID", " 123 456 7890 ", "1234567890"],
    ["email", "  a@b.com ", "a@b.com"],
    ["textarea", " Cadde 1 ", " Cadde 1 "],
  ])("normalises %s %j to %j", (kind, value, stored) => {
    expect(normalizeCompanyField(kind, value)).toBe(stored);
  });

  it("names the bank of an IBAN by its code", () => {
    expect(Object.keys(BANK_CODES)).toHaveLength(31);
    expect(bankNameFromIban("tr33 0006 2005 1978 6457 8413 26")).toBe("Garanti BBVA");
    expect(bankNameFromIban("TR33 0099 9005 1978 6457 8413 26")).toBeUndefined();
    expect(bankNameFromIban("DE89")).toBeUndefined();
  });
});

// Header bytes of a PNG of the given size (the decoder below reads only the header).
function pngHeader(width: number, height: number): Uint8Array<ArrayBuffer> {
  const bytes = new Uint8Array(33);
  bytes.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]);
  new DataView(bytes.buffer).setUint32(16, width);
  new DataView(bytes.buffer).setUint32(20, height);
  return bytes;
}

// A JPEG of SOI, an APP0 segment and a start of frame of the given size.
function jpegHeader(width: number, height: number): Uint8Array<ArrayBuffer> {
  const app0 = [0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0];
  const sof = [0xff, 0xc0, 0x00, 0x11, 0x08, height >> 8, height & 0xff, width >> 8, width & 0xff, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1];
  return new Uint8Array([0xff, 0xd8, ...app0, ...sof, 0xff, 0xd9]);
}

const zeroLengthJpeg = new Uint8Array([0xff, 0xd8, 0xff, 0xe1, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xd9]);

const svg = (attributes: string) => `<svg xmlns="http://www.w3.org/2000/svg" ${attributes}><rect width="10" height="5"/></svg>`;

interface Drawn {
  width: number;
  height: number;
  source?: string;
}

// Stands in for the web view: decodes by reading the header (or the SVG's size attributes) and
// records the canvas it was asked to draw on.
function fakeRaster(options: { toDataURL?: (drawn: Drawn) => string } = {}) {
  const blobs = new Map<string, Blob>();
  const drawn: Drawn[] = [];
  const revoked: string[] = [];
  const raster: LogoRaster = {
    objectUrl(blob) {
      const url = `blob:${blobs.size}`;
      blobs.set(url, blob);
      return url;
    },
    revoke: (url) => void revoked.push(url),
    async decode(url) {
      const blob = blobs.get(url)!;
      if (blob.type === "image/svg+xml") {
        const text = await blob.text();
        const root = new DOMParser().parseFromString(text, "image/svg+xml").documentElement;
        return { image: text, width: Number(root.getAttribute("width")), height: Number(root.getAttribute("height")) };
      }
      const size = imageHeaderSize(new Uint8Array(await blob.arrayBuffer()));
      if (!size) throw new Error("decode");
      return { image: blob, ...size };
    },
    canvas(width, height) {
      const entry: Drawn = { width, height };
      drawn.push(entry);
      return {
        draw: (image) => {
          if (typeof image === "string") entry.source = image;
          return true;
        },
        toDataURL: () => (options.toDataURL ?? (() => `data:image/png;base64,${width}x${height}`))(entry),
      };
    },
  };
  return { raster, drawn, revoked };
}

describe("prepareLogo", () => {
  it.each<[string, () => Blob, ReturnType<typeof fakeRaster>["raster"] | undefined, string | { width: number; height: number }]>([
    ["a 12000×3000 JPEG", () => new Blob([jpegHeader(12000, 3000)], { type: "image/jpeg" }), undefined, LOGO_TEXTS.pixels],
    ["a 2000×1000 PNG", () => new Blob([pngHeader(2000, 1000)], { type: "image/png" }), undefined, { width: 800, height: 400 }],
    ["a 300×200 JPEG", () => new Blob([jpegHeader(300, 200)], { type: "image/jpeg" }), undefined, { width: 300, height: 200 }],
    ["a 100×50 SVG", () => new Blob([svg('width="100" height="50"')], { type: "image/svg+xml" }), undefined, { width: 800, height: 400 }],
    ["a JPEG with a zero segment length", () => new Blob([zeroLengthJpeg], { type: "image/jpeg" }), undefined, LOGO_TEXTS.failed],
    ["a GIF", () => new Blob(["GIF89a"], { type: "image/gif" }), undefined, LOGO_TEXTS.type],
    ["an 11 MiB PNG", () => new Blob([pngHeader(10, 10), new Uint8Array(11 * 1024 * 1024)], { type: "image/png" }), undefined, LOGO_TEXTS.bytes],
    ["an SVG whose root is not svg", () => new Blob(['<html xmlns="http://www.w3.org/1999/xhtml"/>'], { type: "image/svg+xml" }), undefined, LOGO_TEXTS.svg],
    [
      "a tainted SVG",
      () => new Blob([svg('viewBox="0 0 100 50"')], { type: "image/svg+xml" }),
      fakeRaster({
        toDataURL: () => {
          throw new DOMException("The operation is insecure.", "SecurityError");
        },
      }).raster,
      LOGO_TEXTS.failed,
    ],
    [
      "a drawing whose PNG would not fit in storage",
      () => new Blob([pngHeader(800, 800)], { type: "image/png" }),
      fakeRaster({ toDataURL: () => "data:image/png;base64," + "A".repeat(2_000_000) }).raster,
      LOGO_TEXTS.tooLarge,
    ],
  ])("%s", async (_name, file, raster, expected) => {
    const fake = fakeRaster();
    const result = prepareLogo(file(), raster ?? fake.raster);
    if (typeof expected === "string") {
      await expect(result).rejects.toThrow(expected);
      return;
    }
    expect(await result).toBe(`data:image/png;base64,${expected.width}x${expected.height}`);
    expect(fake.drawn).toMatchObject([expected]);
    expect(fake.revoked).toEqual(["blob:0"]);
  });

  it("rasterises a small SVG at 800 pixels through its viewBox", async () => {
    const fake = fakeRaster();
    await prepareLogo(new Blob([svg('width="100px" height="50"')], { type: "image/svg+xml" }), fake.raster);
    expect(fake.drawn[0]!.source).toMatch(/viewBox="0 0 100 50"/u);
    expect(fake.drawn[0]!.source).toMatch(/width="800"/u);
  });
});

describe("company field edits", () => {
  const accounts = [
    { id: "a", name: "Ana şirket", taxID: "1234567890", username: "111" },
    { id: "b", name: "İkinci", taxID: "", username: "222" },
  ];

  it("groups a lower-case IBAN with irregular spaces when the field is left", () => {
    const shown = companyFieldLeave({ kind: "iban" }, "tr33 00061005 1978645 78413 26");
    expect(shown).toBe("TR33 0006 1005 1978 6457 8413 26");
    expect(companyFieldChange({ kind: "iban" }, shown, "", accounts, "b")).toEqual({ stored: shown });
  });

  it("never stores a tax number another company has", () => {
    expect(companyFieldChange({ kind: "taxID" }, "123 456 7890", "9876543210", accounts, "b")).toEqual({
      stored: "9876543210",
      duplicate: accounts[0],
    });
    expect(companyFieldChange({ kind: "taxID" }, "1234567890", "", accounts, "a")).toEqual({ stored: "1234567890" });
  });

  it("shows a lone phone prefix but stores the empty text", () => {
    expect(companyFieldChange({ kind: "phone" }, "+90 ", "", accounts, "a")).toEqual({ stored: "" });
    expect(companyFieldChange({ kind: "phone" }, "+90 5", "", accounts, "a")).toEqual({ stored: "+90 5" });
    expect(companyFieldLeave({ kind: "phone" }, "+90 ")).toBe("");
  });
});
