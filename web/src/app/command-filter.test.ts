import { describe, expect, it } from "vitest";
import { commandFilter } from "./command-filter";

describe("commandFilter", () => {
  it.each([
    ["every word of the query in the value", "Yeni fatura", "yeni fat", [], 1],
    ["words in any order", "Yeni fatura", "fat yen", [], 1],
    ["a word missing", "Yeni fatura", "yeni müşteri", [], 0],
    ["a keyword matches", "Ana şirket", "firma", ["şirket", "firma"], 1],
    ["a query without Turkish letters finds a keyword with them", "Ana", "sirket", ["şirket"], 1],
    ["capital I, Ç, E fold through the Turkish lower case", "Faturalardan içe aktar", "IÇE", [], 1],
    ["dotless ı meets i", "Müşteriler", "musterıler", [], 1],
    ["the capital dotted İ", "İstanbul şubesi", "istanbul", [], 1],
    ["an empty query matches everything", "Ayarlar", "", [], 1],
    ["a query of spaces matches everything", "Ayarlar", "   ", [], 1],
  ])("%s", (_name, value, query, keywords, expected) => {
    expect(commandFilter(value, query, keywords)).toBe(expected);
  });
});
