import { describe, expect, it } from "vitest";
import { CURRENCIES, currencyOptions } from "./currencies.ts";
import { ISTISNA_CODES, istisnaCodeFromNote, withIstisnaNote } from "./istisna.ts";
import { PROVINCES, provinceCode, provinceNames } from "./provinces.ts";
import {
  INVOICE_TYPES,
  LEGAL_REFERENCES,
  legalRef,
  legalText,
  pickPdfLanguage,
  pickPdfStyle,
} from "./reference.ts";
import { UNITS } from "./units.ts";

const sentence = (code: string) => ISTISNA_CODES.find((row) => row.code === code)?.sentence ?? "";
const S301 = sentence("301");
const S302 = sentence("302");

describe("reference tables", () => {
  it("have the sizes and unique codes the portal lists", () => {
    expect(CURRENCIES).toHaveLength(177);
    expect(new Set(CURRENCIES.map((c) => c.value)).size).toBe(177);
    expect(UNITS).toHaveLength(50);
    expect(new Set(UNITS.map((u) => u.value)).size).toBe(50);
    expect(INVOICE_TYPES).toHaveLength(13);
    expect(PROVINCES).toHaveLength(81);
    expect(PROVINCES.map(([code]) => code)).toEqual(Array.from({ length: 81 }, (_, i) => String(i + 1).padStart(2, "0")));
  });

  it("offers the preferred currencies first, then the table order", () => {
    expect(currencyOptions.slice(0, 5).map((o) => o.label)).toEqual([
      "TRY · Türk Lirası",
      "USD · US Dollar",
      "EUR · Euro",
      "GBP · Pound Sterling",
      "AFN · Afghani",
    ]);
    expect(currencyOptions).toHaveLength(177);
  });

  it("finds provinces by folded name only", () => {
    expect(provinceCode("İstanbul")).toBe("34");
    expect(provinceCode("ISTANBUL")).toBe("34");
    expect(provinceCode("  ığdır ")).toBe("76");
    expect(provinceCode("Ankara Çankaya")).toBeUndefined();
    expect(provinceNames[0]).toBe("Adana");
    expect(provinceNames.indexOf("Çanakkale")).toBeGreaterThan(provinceNames.indexOf("Bursa"));
    expect(provinceNames.indexOf("Çanakkale")).toBeLessThan(provinceNames.indexOf("Denizli"));
  });

  it("picks PDF choices with their fallbacks", () => {
    expect(pickPdfLanguage()).toBe("en");
    expect(pickPdfLanguage("de", undefined, "both", "tr")).toBe("both");
    expect(pickPdfStyle()).toBe("classic");
    expect(pickPdfStyle(null, "minimal")).toBe("minimal");
  });

  it("joins legal texts and keeps their links", () => {
    const text = legalText("a (", legalRef("exportExemption", "link"), ")");
    expect(text.text).toBe("a (link)");
    expect(text.parts[1]).toEqual({ rule: "exportExemption", text: "link" });
    expect(LEGAL_REFERENCES.tcmbRates.url).toMatch(/\/kurlar\/kurlar_tr\.html$/);
  });
});

describe("istisna note", () => {
  it.each([
    ["302 on an empty note", "302", "", S302],
    ["302 before a plain note", "302", "Teşekkürler", `${S302}\nTeşekkürler`],
    ["301 in place of 302", "301", `Önce\n${S302}\nSonra`, `Önce\n${S301}\nSonra`],
    ["no code drops the sentence", undefined, `${S302}\nDevamı`, "Devamı"],
    ["no code on a plain note", undefined, "Not", "Not"],
    ["unlisted code drops the sentence", "999", `X ${S301}`, "X"],
    ["the same full sentence stays", "302", `${S302}\nNot`, `${S302}\nNot`],
    ["a short form becomes the full sentence", "302", "302 - 11/1-a Hizmet ihracatı.", S302],
    ["later occurrences go with their line break", "301", `${S301}\nA\n  ${S302}\nB`, `${S301}\nA\nB`],
  ])("%s", (_name, code, note, expected) => {
    expect(withIstisnaNote(code, note)).toBe(expected);
  });

  it.each([
    ["302 - 11/1-a Hizmet ihracatı.", "302"],
    [`${S302} ve ${S301}`, "301"],
    ["350 - Diğerleri.", "350"],
    ["yok", undefined],
  ])("reads the code of %j", (note, code) => {
    expect(istisnaCodeFromNote(note)).toBe(code);
  });
});
