import { describe, expect, it } from "vitest";
import { anchoredScroll, fitFactor, wheelZoomFactor, zoomInFrom, zoomOutFrom, zoomPercentText } from "./zoom";

describe("zoom steps", () => {
  it.each([
    ["in", 1, 1.1],
    ["in", 1.1, 1.25],
    ["in", 1.097, 1.25],
    ["in", 0.3333, 0.5],
    ["in", 4, 4],
    ["in", 3.5, 4],
    ["in", 0.1, 0.25],
    ["out", 0.26, 0.25],
    ["out", 0.25, 0.25],
    ["out", 1, 0.9],
    ["out", 0.503, 0.33],
    ["out", 9, 4],
  ] as const)("zoom %s from %s gives %s", (direction, from, to) => {
    expect((direction === "in" ? zoomInFrom : zoomOutFrom)(from)).toBe(to);
  });
});

describe("fit factor", () => {
  it.each([
    [420, 0.5],
    [840, 1],
    [1600, 1],
    [100, 0.25],
  ])("an inner width of %s fits at %s", (width, factor) => {
    expect(fitFactor(width)).toBe(factor);
  });
});

describe("wheel zoom", () => {
  it.each([
    [0, 0, 1],
    [-10, 0, Math.exp(0.1)],
    [500, 0, Math.exp(-0.4)],
    [1, 1, Math.exp(-0.16)],
    [-1, 2, Math.exp(0.4)],
  ])("delta %s in mode %s multiplies by e^(−d/100) with d clamped", (delta, mode, factor) => {
    expect(wheelZoomFactor(delta, mode)).toBeCloseTo(factor, 10);
  });
});

it("keeps the page point under the pointer in place", () => {
  // A point 100 px into the area with 50 px scrolled is page x 150 at 100 %; at 200 % it is 300, so scroll 200.
  expect(anchoredScroll(50, 100, 1, 2)).toBe(200);
  expect(anchoredScroll(0, 0, 1, 0.5)).toBe(0);
  expect(anchoredScroll(10, 100, 2, 1)).toBe(0);
});

it("writes the factor as a Turkish percentage without decimals", () => {
  expect(zoomPercentText(1.1).replace(/\s/gu, "")).toBe("%110");
  expect(zoomPercentText(0.3333).replace(/\s/gu, "")).toBe("%33");
});
