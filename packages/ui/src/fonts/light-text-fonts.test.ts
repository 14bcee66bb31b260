// The light-text faces are Inter itself with the weight axis declared higher: nothing else may differ, and
// an update of Inter that leaves them behind must be noticed (run scripts/light-text-fonts.mjs again).
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { SUBSETS, WEIGHT_SHIFT, lightTextPath, shiftWeightAxis, sourcePath, weightAxis, woff2Tables } from "../../scripts/light-text-fonts.mjs";

describe.each(SUBSETS)("the light-text face of Inter's %s subset", (subset) => {
  const source = woff2Tables(readFileSync(sourcePath(subset))).tables;
  const shipped = woff2Tables(readFileSync(lightTextPath(subset))).tables;

  it("holds the installed Inter's tables unchanged but fvar", () => {
    expect([...shipped.keys()]).toEqual([...source.keys()]);
    for (const [tag, table] of source) if (tag !== "fvar") expect(shipped.get(tag)?.equals(table), tag).toBe(true);
  });

  it("declares every weight of the axis and its instances WEIGHT_SHIFT higher", () => {
    const before = weightAxis(source.get("fvar")!).values;
    expect(before.slice(0, 3)).toEqual([100, 400, 900]);
    expect(weightAxis(shipped.get("fvar")!).values).toEqual(before.map((weight) => weight + WEIGHT_SHIFT));
  });
});

describe("shiftWeightAxis", () => {
  it("refuses what is not a WOFF2 font", () => {
    expect(() => shiftWeightAxis(Buffer.from("OTTO\0\0\0\0"), 10)).toThrow("not a WOFF2 file");
  });

  it("gives a font that reads back with the shift and the same glyphs", () => {
    const file = readFileSync(sourcePath("latin"));
    const shifted = woff2Tables(shiftWeightAxis(file, -50)).tables;
    expect(weightAxis(shifted.get("fvar")!).values.slice(0, 3)).toEqual([50, 350, 850]);
    expect(shifted.get("glyf")?.equals(woff2Tables(file).tables.get("glyf")!)).toBe(true);
  });
});
