// Writes the Inter faces used for light text on dark surfaces: the same WOFF2 files with the weight
// axis declared WEIGHT_SHIFT higher, so that a requested weight is drawn that much lighter.
//
// WebKitGTK 2.50 (Skia) blends glyph coverage in linear light and picks the coverage curve by the text
// colour, so light text on a dark ground inks far more than dark text of the same weight (white on black
// about 1.6 times black on white at 400). The glyph outlines are untouched; only the fvar wght axis
// (minimum, default, maximum and the named instances) moves, so every CSS weight keeps its relation
// to the others and the advances do not change.
//
//   node packages/ui/scripts/light-text-fonts.mjs   (after an update of @fontsource-variable/inter)
import { readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { brotliCompressSync, brotliDecompressSync, constants } from "node:zlib";

/** Design units the light-text faces draw below the requested weight. */
export const WEIGHT_SHIFT = 100;
/** The subsets that carry Turkish and the rest of the interface's text; other scripts use the plain faces. */
export const SUBSETS = ["latin", "latin-ext"];

// WOFF2's table of known tags, in the order of their flag values.
const KNOWN_TAGS = (
  "cmap head hhea hmtx maxp name OS/2 post cvt  fpgm glyf loca prep CFF  VORG EBDT EBLC gasp hdmx kern LTSH " +
  "PCLT VDMX vhea vmtx BASE GDEF GPOS GSUB EBSC JSTF MATH CBDT CBLC COLR CPAL SVG  sbix acnt avar bdat bloc " +
  "bsln cvar fdsc feat fmtx fvar gvar hsty just lcar mort morx opbd prop trak Zapf Silf Glat Gloc Feat Sill"
)
  .match(/.{4} ?/gu)
  .map((tag) => tag.slice(0, 4).trimEnd());

/**
 * The tables of a WOFF2 file without metadata or private data, each as stored in its brotli stream
 * (glyf and loca in their transformed form).
 * @param {Buffer} file
 */
export function woff2Tables(file) {
  if (file.toString("latin1", 0, 4) !== "wOF2") throw new Error("not a WOFF2 file");
  if (file.readUInt32BE(28) !== 0 || file.readUInt32BE(40) !== 0) throw new Error("WOFF2 metadata is not supported");
  let at = 48;
  const base128 = () => {
    let value = 0;
    for (let i = 0; i < 5; i++) {
      const byte = file[at++];
      value = value * 128 + (byte & 127);
      if (!(byte & 128)) return value;
    }
    throw new Error("bad UIntBase128");
  };
  const entries = [];
  for (let i = file.readUInt16BE(12); i > 0; i--) {
    const flags = file[at++];
    const tag = (flags & 63) === 63 ? file.toString("latin1", at, (at += 4)) : KNOWN_TAGS[flags & 63];
    const version = flags >> 6;
    const length = base128();
    const transformed = ((tag === "glyf" || tag === "loca") && version === 0) || (tag === "hmtx" && version === 1);
    entries.push({ tag, length: transformed ? base128() : length });
  }
  const directoryEnd = at;
  const stream = brotliDecompressSync(file.subarray(directoryEnd, directoryEnd + file.readUInt32BE(20)));
  const tables = new Map();
  let offset = 0;
  for (const { tag, length } of entries) {
    tables.set(tag, stream.subarray(offset, offset + length));
    offset += length;
  }
  if (offset !== stream.length) throw new Error("the table directory does not match the font data");
  return { directoryEnd, stream, tables };
}

/**
 * The wght axis of an fvar table: [minimum, default, maximum] and each named instance's wght.
 * @param {Buffer} fvar
 */
export function weightAxis(fvar) {
  const axesAt = fvar.readUInt16BE(4);
  const axisCount = fvar.readUInt16BE(8);
  const axisSize = fvar.readUInt16BE(10);
  const instanceCount = fvar.readUInt16BE(12);
  const instanceSize = fvar.readUInt16BE(14);
  for (let axis = 0; axis < axisCount; axis++) {
    const at = axesAt + axis * axisSize;
    if (fvar.toString("latin1", at, at + 4) !== "wght") continue;
    const range = [at + 4, at + 8, at + 12];
    const instances = [];
    for (let i = 0; i < instanceCount; i++) instances.push(axesAt + axisCount * axisSize + i * instanceSize + 4 + axis * 4);
    return { offsets: [...range, ...instances], values: [...range, ...instances].map((o) => fvar.readInt32BE(o) / 65536) };
  }
  throw new Error("the font has no wght axis");
}

/**
 * A copy of a variable WOFF2 font whose wght axis is declared `shift` units higher.
 * @param {Buffer} file
 * @param {number} shift
 */
export function shiftWeightAxis(file, shift) {
  const { directoryEnd, stream, tables } = woff2Tables(file);
  const data = Buffer.from(stream);
  const fvar = tables.get("fvar");
  if (!fvar) throw new Error("the font has no fvar table");
  const fvarAt = fvar.byteOffset - stream.byteOffset;
  const view = data.subarray(fvarAt, fvarAt + fvar.length);
  for (const offset of weightAxis(view).offsets) view.writeInt32BE(view.readInt32BE(offset) + shift * 65536, offset);
  const packed = brotliCompressSync(data, {
    params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: data.length },
  });
  const padding = (4 - ((directoryEnd + packed.length) % 4)) % 4;
  const out = Buffer.concat([file.subarray(0, directoryEnd), packed, Buffer.alloc(padding)]);
  out.writeUInt32BE(out.length, 8);
  out.writeUInt32BE(packed.length, 20);
  return out;
}

const here = dirname(new URL(import.meta.url).pathname);
/** @param {string} subset */
export const sourcePath = (subset) =>
  join(dirname(createRequire(import.meta.url).resolve("@fontsource-variable/inter/package.json")), "files", `inter-${subset}-wght-normal.woff2`);
/** @param {string} subset */
export const lightTextPath = (subset) => join(here, "..", "src", "fonts", `inter-light-text-${subset}-wght-normal.woff2`);

if (process.argv[1] && new URL(import.meta.url).pathname === process.argv[1]) {
  for (const subset of SUBSETS) writeFileSync(lightTextPath(subset), shiftWeightAxis(readFileSync(sourcePath(subset)), WEIGHT_SHIFT));
}
