import { describe, expect, it } from "vitest";
import { isNavigableRoute } from "./navigate";

describe("routes the native side may open", () => {
  it.each([
    ["/mcp", true],
    ["/yeni", true],
    ["/ayarlar", false],
    ["/mcp/", false],
    ["https://example.com/mcp", false],
    [42, false],
    [null, false],
  ])("app:navigate to %j opens: %s", (route, expected) => {
    expect(isNavigableRoute(route)).toBe(expected);
  });
});
