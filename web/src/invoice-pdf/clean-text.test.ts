import { describe, expect, it } from "vitest";

import { cleanPdfModel, cleanPdfText } from "./clean-text.ts";
import { sampleModel } from "./sample-model.test-support.ts";

// A font that draws Latin and Turkish letters but no emoji.
const latinOnly = (codePoint: number) => codePoint < 0x2000;

describe("cleanPdfText", () => {
  it.each([
    ["Örnek Ltd. Şti.  İğdır", "Örnek Ltd. Şti.  İğdır"],
    ["Acme 😀 Ltd.", "Acme Ltd."],
    ["  🎉 Acme  ", "Acme"],
    ["Satır 1 😀\n 😀 Satır 2\tsekme", "Satır 1\nSatır 2\tsekme"],
    ["Bayrak 🇹🇷 ve 🏴󠁧󠁢󠁳󠁣󠁴󠁿 bitti", "Bayrak ve bitti"],
    // The keycap leaves its digit.
    ["Aile 👨‍👩‍👧 1️⃣", "Aile 1"],
    ["Cafe\u0301", "Café"],
  ])("%j → %j", (text, cleaned) => {
    expect(cleanPdfText(text, latinOnly)).toBe(cleaned);
  });

  it("drops only the joiners and selectors while the font is not loaded", () => {
    expect(cleanPdfText("1\u20e3  ok\u200d", undefined)).toBe("1 ok");
    expect(cleanPdfText("😀  ok", undefined)).toBe("😀  ok");
  });
});

describe("cleanPdfModel", () => {
  it("cleans the texts of the model, its company, lines and customer, but not the logo or the QR value", () => {
    const model = sampleModel();
    const logo = "data:image/png;base64,😀";
    const cleaned = cleanPdfModel(
      {
        ...model,
        note: "Not 😀",
        qrValue: "QR 😀",
        company: { ...model.company, name: "Acme 😀", logo },
        items: [{ ...model.items[0]!, name: "Hizmet 😀" }],
        recipient: { ...model.recipient, title: "😀 Örnek" },
      },
      latinOnly,
    );
    expect(cleaned).toMatchObject({
      note: "Not",
      qrValue: "QR 😀",
      company: { name: "Acme", logo },
      items: [{ name: "Hizmet", quantity: 2 }],
      recipient: { title: "Örnek" },
      total: model.total,
    });
  });
});
