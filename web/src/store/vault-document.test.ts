import { describe, expect, it } from "vitest";

import type { VaultDocument } from "./types";
import { parseVaultDocument, serializeVaultDocument } from "./vault-document";

const session = (token: string) => ({ baseUrl: "https://earsivportal.efatura.gov.tr", cookies: ["JSESSIONID=a1"], token });

describe("serializeVaultDocument", () => {
  it.each<[string, VaultDocument, string]>([
    ["a document that holds nothing", { v: 1, gibPasswords: {} }, '{"v":1,"gibPasswords":{}}'],
    ["no sessions member for an empty map", { v: 1, gibPasswords: {}, gibSessions: {} }, '{"v":1,"gibPasswords":{}}'],
    [
      "passwords sorted by UTF-16 code units",
      { v: 1, gibPasswords: { b: "2", B: "1", a: "3", ä: "4" } },
      '{"v":1,"gibPasswords":{"B":"1","a":"3","b":"2","ä":"4"}}',
    ],
    [
      "canonical integer keys first, in numeric order",
      { v: 1, gibPasswords: {}, gibSessions: { "10": session("t10"), "9": session("t9") } },
      '{"v":1,"gibPasswords":{},"gibSessions":{"9":{"baseUrl":"https://earsivportal.efatura.gov.tr","cookies":["JSESSIONID=a1"],"token":"t9"},"10":{"baseUrl":"https://earsivportal.efatura.gov.tr","cookies":["JSESSIONID=a1"],"token":"t10"}}}',
    ],
    [
      "a leading zero is not an integer key",
      { v: 1, gibPasswords: { "09": "a", "10": "b", "4294967295": "c", "4294967294": "d" } },
      '{"v":1,"gibPasswords":{"10":"b","4294967294":"d","09":"a","4294967295":"c"}}',
    ],
    [
      "session members in the order baseUrl, cookies, token",
      { v: 1, gibPasswords: {}, gibSessions: { u: { token: "t", cookies: [], baseUrl: "" } } },
      '{"v":1,"gibPasswords":{},"gibSessions":{"u":{"baseUrl":"","cookies":[],"token":"t"}}}',
    ],
    [
      "standard escapes only; other characters as they are",
      { v: 1, gibPasswords: { id: 'ş"\\\n\u0001/€İ' } },
      '{"v":1,"gibPasswords":{"id":"ş\\"\\\\\\n\\u0001/€İ"}}',
    ],
  ])("%s", (_name, document, text) => {
    expect(serializeVaultDocument(document)).toBe(text);
  });

  it("keeps a key named __proto__ as an ordinary entry", () => {
    const document = parseVaultDocument('{"v":1,"gibPasswords":{"__proto__":"p"}}');
    expect(serializeVaultDocument(document)).toBe('{"v":1,"gibPasswords":{"__proto__":"p"}}');
  });
});

describe("parseVaultDocument", () => {
  it.each<[string, string, VaultDocument]>([
    ["text that is not JSON", "{v:1", { v: 1, gibPasswords: {} }],
    ["JSON that is not an object", "[1,2]", { v: 1, gibPasswords: {} }],
    ["null", "null", { v: 1, gibPasswords: {} }],
    [
      "foreign members, empty and non-text passwords, sessions without token",
      JSON.stringify({
        v: 7,
        extra: true,
        gibPasswords: { a: "pw", b: "", c: 5 },
        gibSessions: { x: { baseUrl: "u", cookies: ["k=v", 3], token: "t", more: 1 }, y: { baseUrl: "u", cookies: [] }, z: null },
      }),
      { v: 1, gibPasswords: { a: "pw" }, gibSessions: { x: { baseUrl: "u", cookies: ["k=v"], token: "t" } } },
    ],
    [
      "no session left",
      '{"v":1,"gibPasswords":{},"gibSessions":{"y":{"baseUrl":1,"cookies":[],"token":"t"}}}',
      { v: 1, gibPasswords: {} },
    ],
    ["a password map that is an array", '{"v":1,"gibPasswords":["a"]}', { v: 1, gibPasswords: {} }],
  ])("%s", (_name, text, document) => {
    expect(parseVaultDocument(text)).toEqual(document);
  });
});
