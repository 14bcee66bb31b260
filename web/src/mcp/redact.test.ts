import { describe, expect, it } from "vitest";
import { REDACTED_TEXT, isSecretInputKey, redactToolInput } from "./redact";

describe("secret-looking argument names", () => {
  it.each([
    "code",
    "smsCode",
    "API_KEY",
    "APIKEY",
    "apiKey",
    "AUTHORIZATION",
    "Authorization",
    "SIFRE",
    "ŞIFRE",
    "şifre",
    "Şifre",
    "PASSWORD",
    "gibPassword",
    "refresh_token",
    "TOKEN",
    "clientSecret",
    "OTP",
    "passwd",
  ])("masks %s", (name) => expect(isSecretInputKey(name)).toBe(true));

  it.each(["operationId", "company", "currency", "uuids", "description", "codes", "title"])("keeps %s", (name) =>
    expect(isSecretInputKey(name)).toBe(false),
  );
});

describe("redactToolInput", () => {
  it("masks at every depth, also members no schema declares, whatever their type", () => {
    const text = redactToolInput({
      code: "123456",
      operationId: "op-1",
      extra: { API_KEY: "k", nested: [{ ŞIFRE: "s", AUTHORIZATION: { bearer: "t" } }, { SIFRE: 42 }] },
      APIKEY: ["a", "b"],
    })!;
    expect(JSON.parse(text)).toEqual({
      code: REDACTED_TEXT,
      operationId: "op-1",
      extra: { API_KEY: REDACTED_TEXT, nested: [{ ŞIFRE: REDACTED_TEXT, AUTHORIZATION: REDACTED_TEXT }, { SIFRE: REDACTED_TEXT }] },
      APIKEY: REDACTED_TEXT,
    });
    expect(text).toContain('\n  "code"');
    for (const secret of ['"123456"', '"k"', '"s"', '"t"', "42"]) expect(text).not.toContain(secret);
  });

  it.each([null, undefined, {}, []])("gives no text for %j", (value) => expect(redactToolInput(value)).toBeUndefined());

  it("cuts a long text at a line break and marks the cut", () => {
    const args = { lines: Array.from({ length: 300 }, (_, i) => `satır ${i}`) };
    const full = JSON.stringify(args, null, 2);
    expect(full.length).toBeGreaterThan(4096);
    const text = redactToolInput(args)!;
    const [head, tail] = [text.slice(0, text.lastIndexOf("\n")), text.slice(text.lastIndexOf("\n") + 1)];
    expect(tail).toBe("… kısaltıldı");
    expect(head.length).toBeLessThanOrEqual(4083);
    expect(full.startsWith(`${head}\n`)).toBe(true);
    expect(redactToolInput({ a: "x".repeat(4000) })).toHaveLength(4000 + '{\n  "a": ""\n}'.length);
  });
});
