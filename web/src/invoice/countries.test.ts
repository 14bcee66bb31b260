import { describe, expect, it } from "vitest";
import {
  COUNTRIES,
  COUNTRY_ALIASES,
  countryGibName,
  countryLabel,
  countryMatches,
  countryOptions,
  findCountry,
} from "./countries.ts";
import { foldTurkish, matchesWordPrefixes, searchWords } from "./turkish.ts";

const option = (gib: string) => {
  const found = countryOptions.find((o) => o.gib === gib);
  if (!found) throw new Error(`no option ${gib}`);
  return found;
};

describe("Turkish folding", () => {
  it.each([
    ["  IĞDIR ", "Iğdır", "igdir"],
    ["İstanbul", "ISTANBUL", "istanbul"],
    ["Çanakkale", "CANAKKALE", "canakkale"],
    ["Şırnak", "sirnak", "sirnak"],
  ])("folds %j and %j to %j", (a, b, folded) => {
    expect(foldTurkish(a)).toBe(folded);
    expect(foldTurkish(b)).toBe(folded);
  });

  it("splits words at every run of non-letters and non-digits", () => {
    expect(searchWords(" Örnek Ltd. Şti.--No:12 ")).toEqual(["ornek", "ltd", "sti", "no", "12"]);
    expect(searchWords("...")).toEqual([]);
  });

  it.each([
    ["ist ank", ["İstanbul", "Ankara"], true],
    ["ist izm", ["İstanbul", "Ankara"], false],
    ["", ["anything"], true],
    ["  ", [], true],
    ["lt", ["Örnek Ltd"], true],
    ["td", ["Örnek Ltd"], false],
  ] as const)("query %j against %j is %s", (query, texts, expected) => {
    expect(matchesWordPrefixes(query, ...texts)).toBe(expected);
  });
});

describe("country table", () => {
  it("holds 260 rows with portal names of at most 20 characters save three", () => {
    expect(COUNTRIES).toHaveLength(260);
    const long = COUNTRIES.filter((c) => c.value.length > 20).map((c) => c.value);
    expect(long.sort()).toEqual(["Serbest Bölge (Ba-Bs)", "Yugoslavya(Eski Yugo)", "Yugoslavya(Sirbistan)"]);
    expect(Object.keys(COUNTRY_ALIASES)).toHaveLength(22);
    for (const gib of Object.keys(COUNTRY_ALIASES)) expect(option(gib).aliases).toBe(COUNTRY_ALIASES[gib]);
  });

  it("lists Türkiye first and the rest by label in Turkish order", () => {
    expect(countryOptions[0]?.label).toBe("Türkiye");
    const labels = countryOptions.slice(1).map((o) => o.label);
    expect(labels).toEqual([...labels].sort(new Intl.Collator("tr-TR").compare));
    // Turkish order puts Ç after C and Ö after O.
    expect(labels.indexOf("Çad")).toBeGreaterThan(labels.indexOf("Cibuti"));
    expect(option("Almanya")).toMatchObject({ value: "Almanya", label: "Almanya", en: "Germany", gib: "Almanya" });
    expect(option("Amerika Birleşik Dev").value).toBe("Amerika Birleşik Devletleri");
  });
});

describe("findCountry", () => {
  it.each([
    ["Almanya", "Almanya"],
    ["  Almanya ", "Almanya"],
    ["Amerika Birleşik Devletleri", "Amerika Birleşik Dev"],
    ["Amerika Birleşik Dev", "Amerika Birleşik Dev"],
    ["almanya", "Almanya"],
    ["ALMANYA", "Almanya"],
    ["kıbrıs", "Kibris Rum Kesimi"],
    ["Hirvatistan", "Hirvatistan"],
    ["hırvat", "Hirvatistan"],
  ])("finds %j as %j", (text, gib) => {
    expect(findCountry(text)?.gib).toBe(gib);
  });

  it.each(["", "   ", "Amerika", "Germany", "Deutschland", "Atlantis"])("finds nothing for %j", (text) => {
    expect(findCountry(text)).toBeUndefined();
  });

  it("labels and portal names fall back to the text itself", () => {
    expect(countryLabel("Amerika")).toBe("Amerika");
    expect(countryGibName("Amerika")).toBe("Amerika");
    expect(countryLabel(" fransa ")).toBe("Fransa");
    expect(countryGibName("Amerika Birleşik Devletleri")).toBe("Amerika Birleşik Dev");
    expect(countryGibName(" Türkiye ")).toBe("Türkiye");
    const unknown = "Bilinmeyen Ülke Adı Uzunca";
    expect(unknown).toHaveLength(26);
    expect(countryGibName(unknown)).toBe(unknown.slice(0, 20));
  });
});

describe("countryMatches", () => {
  it.each([
    ["deu", "Almanya", true],
    ["ger", "Almanya", true],
    ["alm", "Almanya", true],
    ["usa", "Amerika Birleşik Dev", true],
    ["united states america", "Amerika Birleşik Dev", true],
    ["kıbrıs", "Kuzey Kibris Türk Cu", true],
    ["kktc", "Kibris Rum Kesimi", false],
    ["fra", "Almanya", false],
  ])("query %j on %j is %s", (query, gib, expected) => {
    expect(countryMatches(option(gib), query)).toBe(expected);
  });

  it("matches every option for an empty query", () => {
    expect(countryOptions.every((o) => countryMatches(o, ""))).toBe(true);
  });
});
