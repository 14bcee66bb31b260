/** Characters that end a number and act as operators; typographic forms read as their ASCII twins. */
export const EXPRESSION_OPERATORS = ["+", "-", "*", "/", "%", "(", ")", "÷", "×", "−"] as const;
export const MAX_EXPRESSION_DEPTH = 32;

const CANONICAL: Record<string, string> = { "÷": "/", "×": "*", "−": "-" };

type Token = { kind: "number"; value: number } | { kind: "op"; op: string };
interface Node {
  value: number;
  percent: boolean;
}

class Invalid extends Error {}

/** Rounds away binary noise so that 0.1 + 0.2 is 0.3. */
export function roundSignificant(value: number): number {
  return Number(value.toPrecision(15));
}

function tokenize(text: string, parse: (text: string) => number | null): Token[] {
  const tokens: Token[] = [];
  let number = "";
  const flush = () => {
    const piece = number.trim();
    number = "";
    if (piece === "") return;
    const value = parse(piece);
    if (value === null || !Number.isFinite(value)) throw new Invalid();
    tokens.push({ kind: "number", value });
  };
  for (const char of text) {
    if ((EXPRESSION_OPERATORS as readonly string[]).includes(char)) {
      flush();
      tokens.push({ kind: "op", op: CANONICAL[char] ?? char });
    } else number += char;
  }
  flush();
  return tokens;
}

class Parser {
  private position = 0;
  private depth = 0;
  constructor(private readonly tokens: Token[]) {}

  done(): boolean {
    return this.position >= this.tokens.length;
  }

  private peekOp(...ops: string[]): string | null {
    const token = this.tokens[this.position];
    return token?.kind === "op" && ops.includes(token.op) ? token.op : null;
  }

  private effective(node: Node): number {
    return node.percent ? node.value / 100 : node.value;
  }

  expression(): Node {
    let node = this.term();
    for (let op = this.peekOp("+", "-"); op; op = this.peekOp("+", "-")) {
      this.position++;
      const right = this.term();
      const left = this.effective(node);
      // "200 + 18%" adds 18% of 200.
      const amount = right.percent ? (left * right.value) / 100 : right.value;
      node = { value: op === "+" ? left + amount : left - amount, percent: false };
    }
    return node;
  }

  private term(): Node {
    let node = this.unary();
    for (let op = this.peekOp("*", "/"); op; op = this.peekOp("*", "/")) {
      this.position++;
      const right = this.unary();
      const left = this.effective(node);
      const value = op === "*" ? left * this.effective(right) : left / this.effective(right);
      node = { value, percent: false };
    }
    return node;
  }

  private unary(): Node {
    const sign = this.peekOp("+", "-");
    if (sign) {
      this.position++;
      const inner = this.unary();
      return { value: sign === "-" ? -inner.value : inner.value, percent: inner.percent };
    }
    if (this.peekOp("%")) {
      this.position++;
      const inner = this.primary();
      if (inner.percent) throw new Invalid();
      return { value: inner.value, percent: true };
    }
    let node = this.primary();
    while (this.peekOp("%")) {
      if (node.percent) throw new Invalid();
      this.position++;
      node = { value: node.value, percent: true };
    }
    return node;
  }

  private primary(): Node {
    const token = this.tokens[this.position];
    if (!token) throw new Invalid();
    if (token.kind === "number") {
      this.position++;
      return { value: token.value, percent: false };
    }
    if (token.op !== "(") throw new Invalid();
    if (this.depth >= MAX_EXPRESSION_DEPTH) throw new Invalid();
    this.position++;
    this.depth++;
    const inner = this.expression();
    if (!this.peekOp(")")) throw new Invalid();
    this.position++;
    this.depth--;
    return inner;
  }
}

/**
 * The value of a small arithmetic text ("1.250,50 × 3", "100 + 18%"), or null when it is not one. Numbers are
 * read by the caller's `parse`, so any number format works; nothing is ever evaluated as code.
 */
export function evaluateExpression(text: string, parse: (text: string) => number | null): number | null {
  try {
    const tokens = tokenize(text, parse);
    if (tokens.length === 0) return null;
    const parser = new Parser(tokens);
    const node = parser.expression();
    if (!parser.done()) return null;
    // A lone "18%" means 18, not 0.18.
    const value = roundSignificant(node.value);
    return Number.isFinite(value) ? value : null;
  } catch (error) {
    if (error instanceof Invalid) return null;
    throw error;
  }
}
