import { describe, expect, it } from "vitest";
import { ISTISNA_CODES } from "../../invoice/istisna.ts";
import { dueDateDescription, dueDateForDays, dueDaysForDate, exemptionOf } from "./header-rules.ts";
import { bankRateText, describeRate, shownRate, storedRate } from "./rate.tsx";

const today = new Date(2026, 0, 10);
const sentence = (code: string) => ISTISNA_CODES.find((row) => row.code === code)!.sentence;

describe("due date coupling", () => {
  it.each([
    { name: "30-day preset follows a new invoice date", date: "01/02/2026", days: 30, due: "03/03/2026" },
    { name: "an empty invoice date counts as today", date: "", days: 7, due: "17/01/2026" },
    { name: "an unreadable invoice date counts as today", date: "31/02/2026", days: 0, due: "10/01/2026" },
    { name: "no due days leaves the due date alone", date: "01/02/2026", days: undefined, due: undefined },
  ])("$name", ({ date, days, due }) => {
    expect(dueDateForDays(date, days, today)).toBe(due);
  });

  it.each([
    { due: "09/02/2026", date: "10/01/2026", days: 30 },
    { due: "10/01/2026", date: "", days: 0 },
    { due: "20/01/2026", date: "10/01/2026", days: undefined },
    { due: "", date: "10/01/2026", days: undefined },
  ])("a due date of $due after $date gives $days days", ({ due, date, days }) => {
    expect(dueDaysForDate(date, due, today)).toBe(days);
  });

  it.each([
    { days: 0, text: "Peşin: fatura tarihinde. Yalnızca PDF’te görünür." },
    { days: 14, text: "Fatura tarihinden 14 gün sonra. Yalnızca PDF’te görünür." },
    { days: undefined, text: "Yalnızca PDF’te görünür, GİB’e gönderilmez" },
  ])("description for $days days", ({ days, text }) => {
    expect(dueDateDescription(days)).toBe(text);
  });
});

describe("applying the exemption", () => {
  it.each([
    { name: "an empty note gets the 302 sentence", code: undefined, note: "", wantCode: "302", wantNote: sentence("302") },
    { name: "the note's own sentence gives the code", code: undefined, note: sentence("301"), wantCode: "301", wantNote: sentence("301") },
    { name: "a kept code puts its sentence in front", code: "350", note: "Teşekkürler", wantCode: "350", wantNote: `${sentence("350")}` },
  ])("$name", ({ code, note, wantCode, wantNote }) => {
    const result = exemptionOf(code, note);
    expect(result.code).toBe(wantCode);
    expect(result.note.startsWith(wantNote)).toBe(true);
  });

  it("choosing 350 replaces the export sentence", () => {
    const result = exemptionOf("350", `${sentence("302")}\nProje X`);
    expect(result.note).not.toContain(sentence("302"));
    expect(result.note).toContain(sentence("350"));
    expect(result.note).toContain("Proje X");
  });
});

describe("the bank rate fills the field until the user types one", () => {
  it.each([
    { name: "bank rate shown", manual: false, rate: 41.5, text: "41,5000" },
    { name: "no bank rate empties", manual: false, rate: undefined, text: "" },
    { name: "a typed rate is kept", manual: true, rate: 41.5, text: undefined },
    { name: "a typed rate is kept with no bank rate", manual: true, rate: undefined, text: undefined },
  ])("$name", ({ manual, rate, text }) => {
    expect(bankRateText(manual, rate)).toBe(text);
  });

  const data = { publishedOn: new Date(2026, 0, 9), validFor: today, rates: { USD: 41.5 } };
  it.each([
    { name: "manual with a bank rate", manual: true, query: { data, isError: false }, currency: "USD", kind: "manual", tcmb: true },
    { name: "manual without one", manual: true, query: { isError: true }, currency: "USD", kind: "manual", tcmb: false },
    { name: "failed", manual: false, query: { isError: true }, currency: "USD", kind: "error" },
    { name: "unpublished currency", manual: false, query: { data, isError: false }, currency: "XAU", kind: "unpublished" },
    { name: "bulletin", manual: false, query: { data, isError: false }, currency: "USD", kind: "tcmb" },
    { name: "loading", manual: false, query: { isError: false }, currency: "USD", kind: "loading" },
  ])("description: $name", ({ manual, query, currency, kind, tcmb }) => {
    const described = describeRate(true, manual, query, currency);
    expect(described?.kind).toBe(kind);
    if (described?.kind === "manual") expect(described.tcmbAvailable).toBe(tcmb);
  });
});

describe("rate text", () => {
  it.each([
    { typed: "41,52", value: 41.52, stored: "41,52" },
    { typed: "abc", value: Number.NaN, stored: "abc" },
    { typed: "", value: 0, stored: "" },
    { typed: "", value: Number.NaN, stored: "" },
    { typed: undefined, value: 42.01, stored: "42,01" },
    { typed: "0,0000001", value: 1e-7, stored: "0,0000001" },
  ])("typing '$typed' stores '$stored'", ({ typed, value, stored }) => {
    expect(storedRate(typed, value)).toBe(stored);
  });

  it.each([
    { text: "41,5230", shown: 41.523 },
    { text: "41.5230", shown: 41.523 },
    { text: "-3,5", shown: -3.5 },
    { text: "", shown: Number.NaN },
    { text: "abc", shown: Number.NaN },
  ])("'$text' shows $shown", ({ text, shown }) => {
    expect(shownRate(text)).toBe(shown);
  });
});
