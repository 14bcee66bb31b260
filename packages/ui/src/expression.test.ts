import { describe, expect, it } from "vitest";
import { evaluateExpression, MAX_EXPRESSION_DEPTH } from "./expression.ts";

// Plain numbers with a dot decimal; the widget's callers pass Turkish number parsing instead.
const plain = (text: string) => (/^\d+(\.\d+)?$/u.test(text) ? Number(text) : null);
// Turkish number text: dots group thousands, the comma is the decimal mark.
const turkish = (text: string) => {
  if (!/^\d{1,3}(\.\d{3})*(,\d+)?$|^\d+(,\d+)?$/u.test(text)) return null;
  return Number(text.replace(/\./gu, "").replace(",", "."));
};

describe("evaluateExpression", () => {
  it.each([
    ["2 * 3", 6],
    ["2 + 3 * 4", 14],
    ["(2 + 3) * 4", 20],
    ["10 - 4 - 3", 3],
    ["12 / 4 / 3", 1],
    ["-3 + 5", 2],
    ["- (2 + 3)", -5],
    ["2 × 3 ÷ 4 − 1", 0.5],
    ["0.1 + 0.2", 0.3],
    ["1 / 3", 0.333333333333333],
    ["7", 7],
  ])("precedence and operators: %s = %s", (text, expected) => {
    expect(evaluateExpression(text, plain)).toBe(expected);
  });

  it.each([
    ["100 + 18%", 118],
    ["200 + 18%", 236],
    ["100 - 10%", 90],
    ["200 * 10%", 20],
    ["18%", 18],
    ["%18", 18],
    ["(100 + 18%)%", 118],
    ["18% + 2", 2.18],
  ])("percentages: %s = %s", (text, expected) => {
    expect(evaluateExpression(text, plain)).toBe(expected);
  });

  it.each([
    ["empty", ""],
    ["blank", "   "],
    ["operators only", "+ - *"],
    ["double percent", "18%%"],
    ["percent of a percentage", "(18%)%"],
    ["division by zero", "5 / 0"],
    ["unclosed parenthesis", "(2 + 3"],
    ["stray closing parenthesis", "2 + 3)"],
    ["two numbers side by side", "2 (3)"],
    ["text the parser refuses", "2 * abc"],
    ["trailing operator", "2 *"],
  ])("refuses %s", (_name, text) => {
    expect(evaluateExpression(text, plain)).toBeNull();
  });

  it("accepts 32 nested parentheses and refuses 33", () => {
    const nested = (depth: number) => "(".repeat(depth) + "1" + ")".repeat(depth);
    expect(evaluateExpression(nested(MAX_EXPRESSION_DEPTH), plain)).toBe(1);
    expect(evaluateExpression(nested(MAX_EXPRESSION_DEPTH + 1), plain)).toBeNull();
  });

  it("rounds to 15 significant digits", () => {
    expect(evaluateExpression("1.1 * 1.1", plain)).toBe(1.21);
    expect(evaluateExpression("123456789012.345678 + 0", plain)).toBe(123456789012.346);
  });

  it("leaves number text to the caller's parser", () => {
    expect(evaluateExpression("1.250,50 × 3", turkish)).toBe(3751.5);
    expect(evaluateExpression("1.250,50 × 3", plain)).toBeNull();
  });
});
