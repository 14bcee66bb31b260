import { initTextInk } from "./text-ink.ts";

// A canvas whose glyphs cover 200 pixels at half coverage, light glyphs `lightGain` times as much.
function fakeDocument(lightGain: number | null): Document {
  const canvas = {
    width: 0,
    height: 0,
    getContext() {
      if (lightGain === null) return null;
      let ground = 0;
      let ink = 0;
      const context = {
        canvas,
        font: "",
        set fillStyle(value: string) {
          ink = Number(/\d+/u.exec(value)?.[0]);
        },
        fillRect() {
          ground = ink;
        },
        fillText() {},
        getImageData() {
          const data = new Uint8ClampedArray(canvas.width * canvas.height * 4).fill(ground);
          const coverage = 0.5 * (ink > ground ? lightGain : 1);
          for (let i = 0; i < 200 * 4; i++) data[i] = ground + (ink - ground) * coverage;
          return { data };
        },
      };
      return context;
    },
  };
  const root = document.createElement("html");
  return { fonts: { load: async () => [] }, createElement: () => canvas, documentElement: root } as unknown as Document;
}

describe("initTextInk", () => {
  it.each([
    ["inks light text like dark text", 1, "even"],
    ["inks light text 1.6 times as heavily", 1.6, null],
    ["cannot draw on a canvas", null, null],
  ])("an engine that %s: data-text-ink %s", async (_, gain, expected) => {
    const doc = fakeDocument(gain);
    const root = doc.documentElement;
    Object.defineProperty(root, "ownerDocument", { value: doc });
    await initTextInk(root);
    expect(root.getAttribute("data-text-ink")).toBe(expected);
  });
});
