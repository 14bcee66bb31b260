// A chosen logo file becomes a small PNG data URL: its pixel size is read from the header before
// anything is decoded, so a huge image is refused without allocating it, and the drawing is scaled
// down to what the PDF needs.

export const LOGO_TYPES = ["image/png", "image/jpeg", "image/svg+xml"] as const;
export const LOGO_MAX_BYTES = 10_485_760;
export const LOGO_MAX_PIXELS = 25_000_000;
export const LOGO_MAX_SIDE = 800;
// The logo is kept with the company in local storage, which holds about 4 MiB for everything; a
// detailed 800-pixel PNG could take most of that, so the encoded text is capped.
export const LOGO_MAX_DATA_URL_CHARS = 1_048_576;

export const LOGO_TEXTS = {
  type: "Logo PNG, JPG ya da SVG olmalı",
  bytes: "Logo en fazla 10 megabayt olabilir",
  svg: "SVG dosyası okunamadı. Başka bir dosya seç.",
  unreadable: "Logo okunamadı. Başka bir dosya seç.",
  pixels: "Logo en fazla 25 megapiksel olabilir",
  noSize: "Logonun boyutu okunamadı. Başka bir dosya seç.",
  failed: "Logo işlenemedi. Tekrar dene.",
  tooLarge: "Logo kaydedilemeyecek kadar büyük. Daha sade ya da daha küçük bir logo seç.",
} as const;

/** A failure of `prepareLogo`; its message is shown to the user as it is. */
export class LogoError extends Error {
  override name = "LogoError";
}

export interface LogoCanvas {
  /** Draws the decoded image over the whole canvas; false when there is no drawing context. */
  draw(image: unknown): boolean;
  toDataURL(): string;
}

/** What the web view provides: decoding an image and a canvas to draw it on. */
export interface LogoRaster {
  /** The decoded image and its natural size (0 when unknown); rejects when it cannot be decoded. */
  decode(url: string): Promise<{ image: unknown; width: number; height: number }>;
  canvas(width: number, height: number): LogoCanvas;
  objectUrl(blob: Blob): string;
  revoke(url: string): void;
}

export const browserLogoRaster: LogoRaster = {
  async decode(url) {
    const image = new Image();
    image.src = url;
    await image.decode();
    return { image, width: image.naturalWidth, height: image.naturalHeight };
  },
  canvas(width, height) {
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    return {
      draw(image) {
        const context = canvas.getContext("2d");
        if (!context) return false;
        context.drawImage(image as CanvasImageSource, 0, 0, width, height);
        return true;
      },
      toDataURL: () => canvas.toDataURL("image/png"),
    };
  },
  objectUrl: (blob) => URL.createObjectURL(blob),
  revoke: (url) => URL.revokeObjectURL(url),
};

const PLAIN_SIZE = /^\s*(\d+(?:\.\d+)?)(?:px)?\s*$/u;

function scaledTo(longer: number, width: number, height: number): [number, number] {
  const factor = longer / Math.max(width, height);
  return [Math.max(1, Math.round(width * factor)), Math.max(1, Math.round(height * factor))];
}

function resizeSvg(text: string): string {
  const doc = new DOMParser().parseFromString(text, "image/svg+xml");
  const root = doc.documentElement;
  if (!root || root.localName !== "svg" || doc.getElementsByTagName("parsererror").length > 0)
    throw new LogoError(LOGO_TEXTS.svg);
  let width = 0;
  let height = 0;
  const box = (root.getAttribute("viewBox") ?? "").trim().split(/[\s,]+/u).map(Number);
  if (box.length === 4 && box.every(Number.isFinite)) {
    width = box[2]!;
    height = box[3]!;
  } else {
    const w = PLAIN_SIZE.exec(root.getAttribute("width") ?? "");
    const h = PLAIN_SIZE.exec(root.getAttribute("height") ?? "");
    if (w && h) {
      width = Number(w[1]);
      height = Number(h[1]);
      root.setAttribute("viewBox", `0 0 ${width} ${height}`);
    }
  }
  if (width > 0 && height > 0) {
    const [w, h] = scaledTo(LOGO_MAX_SIDE, width, height);
    root.setAttribute("width", String(w));
    root.setAttribute("height", String(h));
  }
  return new XMLSerializer().serializeToString(doc);
}

const SOF_MARKERS = new Set([0xc0, 0xc1, 0xc2, 0xc3, 0xc5, 0xc6, 0xc7, 0xc9, 0xca, 0xcb, 0xcd, 0xce, 0xcf]);

/** The pixel size in a PNG or JPEG header, or none. A segment length below 2 marks a broken file. */
export function imageHeaderSize(bytes: Uint8Array): { width: number; height: number } | undefined {
  const u16 = (at: number) => (bytes[at]! << 8) | bytes[at + 1]!;
  const u32 = (at: number) => ((bytes[at]! << 24) | (bytes[at + 1]! << 16) | (bytes[at + 2]! << 8) | bytes[at + 3]!) >>> 0;
  if (bytes.length >= 24 && bytes[0] === 0x89 && bytes[1] === 0x50 && bytes[2] === 0x4e && bytes[3] === 0x47) {
    const type = String.fromCharCode(bytes[12]!, bytes[13]!, bytes[14]!, bytes[15]!);
    return type === "IHDR" ? { width: u32(16), height: u32(20) } : undefined;
  }
  if (bytes.length < 2 || bytes[0] !== 0xff || bytes[1] !== 0xd8) return undefined;
  let at = 2;
  while (bytes.length - at >= 9) {
    if (bytes[at] !== 0xff) {
      at += 1;
      continue;
    }
    const marker = bytes[at + 1]!;
    if (marker === 0xff) at += 1;
    else if (marker === 0x01 || (marker >= 0xd0 && marker <= 0xd7)) at += 2;
    else if (SOF_MARKERS.has(marker)) return { height: u16(at + 5), width: u16(at + 7) };
    else {
      const length = u16(at + 2);
      if (length < 2) throw new LogoError(LOGO_TEXTS.failed);
      at += 2 + length;
    }
  }
  return undefined;
}

export async function prepareLogo(file: Blob, raster: LogoRaster = browserLogoRaster): Promise<string> {
  if (!(LOGO_TYPES as readonly string[]).includes(file.type)) throw new LogoError(LOGO_TEXTS.type);
  if (file.size > LOGO_MAX_BYTES) throw new LogoError(LOGO_TEXTS.bytes);
  let source: Blob = file;
  if (file.type === "image/svg+xml") {
    source = new Blob([resizeSvg(await file.text())], { type: "image/svg+xml" });
  } else {
    const size = imageHeaderSize(new Uint8Array(await file.arrayBuffer()));
    if (!size) throw new LogoError(LOGO_TEXTS.unreadable);
    if (size.width * size.height > LOGO_MAX_PIXELS) throw new LogoError(LOGO_TEXTS.pixels);
  }
  const url = raster.objectUrl(source);
  try {
    let decoded: Awaited<ReturnType<LogoRaster["decode"]>>;
    try {
      decoded = await raster.decode(url);
    } catch {
      throw new LogoError(LOGO_TEXTS.unreadable);
    }
    const { image, width, height } = decoded;
    if (!(width > 0) || !(height > 0)) throw new LogoError(LOGO_TEXTS.noSize);
    const [w, h] = scaledTo(Math.min(LOGO_MAX_SIDE, Math.max(width, height)), width, height);
    let data: string;
    try {
      const canvas = raster.canvas(w, h);
      if (!canvas.draw(image)) throw new LogoError(LOGO_TEXTS.failed);
      // A tainted canvas (an SVG pulling in outside content) refuses to be read back.
      data = canvas.toDataURL();
    } catch {
      throw new LogoError(LOGO_TEXTS.failed);
    }
    if (!data.startsWith("data:image/png")) throw new LogoError(LOGO_TEXTS.failed);
    if (data.length > LOGO_MAX_DATA_URL_CHARS) throw new LogoError(LOGO_TEXTS.tooLarge);
    return data;
  } finally {
    raster.revoke(url);
  }
}
