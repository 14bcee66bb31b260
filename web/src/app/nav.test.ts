import { describe, expect, it } from "vitest";
import { isPathActive } from "./nav";

describe("navigation rules", () => {
  it.each([
    ["/faturalar", "/faturalar", true],
    ["/faturalar/abc", "/faturalar", true],
    ["/faturalarx", "/faturalar", false],
    ["/yeni", "/faturalar", false],
  ])("%s lies under %s: %s", (pathname, path, expected) => {
    expect(isPathActive(pathname, path)).toBe(expected);
  });
});
