import { describe, expect, it } from "vitest";
import { createPortalClient, type PortalSession } from "./client";
import { mergeCookies, responseCookies } from "./cookies";
import { GibError, type GibErrorCode } from "./errors";
import { cannedFetch, cannedResponse, json, type CannedReply } from "./canned-fetch.test-support";

const BASE = "https://portal.test";
const session = (): PortalSession => ({ token: "tok", cookies: ["A=1"], baseUrl: BASE });

async function failure(promise: Promise<unknown>): Promise<GibError> {
  try {
    await promise;
  } catch (error) {
    if (error instanceof GibError) return error;
    throw error;
  }
  throw new Error("expected a failure");
}

describe("reply classification", () => {
  const cases: [string, CannedReply, GibErrorCode, string, number | undefined][] = [
    ["HTML page with BAKIM on 200", { body: "<html><h1>SİSTEM BAKIM ÇALIŞMASI</h1></html>" }, "maintenance", "GİB e-Arşiv portalı bakımda", 200],
    ["plain 503", { status: 503, body: "Service Unavailable" }, "rate-limit", "GİB çok fazla istek aldı", 503],
    ["429", { status: 429, body: "" }, "rate-limit", "GİB çok fazla istek aldı", 429],
    [
      "500 with a portal error object",
      { status: 500, body: json({ error: "1", messages: [{ text: "Oturum süresi doldu" }] }) },
      "session-expired",
      "Oturum süresi doldu",
      undefined,
    ],
    ["[] on 200", { body: "[]" }, "unknown", "GİB beklenmeyen bir yanıt verdi", 200],
    ["404 with an object without error", { status: 404, body: json({ x: 1 }) }, "unknown", "GİB beklenmeyen bir yanıt verdi (HTTP 404)", 404],
    [
      "numeric error flag, range message with olamaz",
      { body: json({ error: 1, messages: [{ text: "Tarih aralığı 7 günden fazla olamaz" }] }) },
      "range-too-long",
      "Tarih aralığı 7 günden fazla olamaz",
      undefined,
    ],
    ["message of spaces", { body: json({ error: "1", messages: [{ text: "   " }] }) }, "unknown", "GİB portaldan bilinmeyen hata", undefined],
  ];
  it.each(cases)("%s", async (_label, reply, code, message, status) => {
    const { fetch } = cannedFetch([reply]);
    const error = await failure(createPortalClient({ fetch, baseUrl: BASE }).dispatchCommand(session(), "X", "P"));
    expect([error.code, error.message, error.status]).toEqual([code, message, status]);
    expect(error.gibMessage).toBe(message.startsWith("GİB") ? undefined : message);
  });

  it.each([
    ["Kullanıcı adı veya şifre hatalı", "auth"],
    ["Lütfen güvenli çıkış yapınız", "session-locked"],
    ["", "auth"],
  ] as const)("login refused with %j gives %s", async (text, code) => {
    const { fetch } = cannedFetch([{ body: json({ error: "1", messages: [{ text }] }) }]);
    const error = await failure(createPortalClient({ fetch, baseUrl: BASE }).login("u", "p"));
    expect(error.code).toBe(code);
    expect(error.message).toBe(text || "Giriş başarısız");
  });

  it("turns a transport failure into network and passes an abort on", async () => {
    const abort = Object.assign(new Error("aborted"), { name: "AbortError" });
    const { fetch } = cannedFetch([{ error: new TypeError("Load failed") }, { error: abort }]);
    const client = createPortalClient({ fetch, baseUrl: BASE });
    const error = await failure(client.login("u", "p"));
    expect([error.code, error.message]).toEqual(["network", "GİB’e ulaşılamadı"]);
    await expect(client.downloadInvoice(session(), "e", "Onaylandı")).rejects.toBe(abort);
  });
});

describe("requests", () => {
  it("encodes the login, the command token and the logout token as form fields", async () => {
    const { fetch, sent } = cannedFetch([
      { body: json({ token: "t&x=1" }), setCookies: ["J=1; Path=/"] },
      { body: json({ data: [] }) },
      { body: json({ data: {} }) },
    ]);
    const client = createPortalClient({ fetch, baseUrl: BASE, now: () => 36 ** 3, random: () => 0.5 });
    const s = await client.login("ü ser", "p&=+");
    await client.dispatchCommand(s, "CMD", "PAGE", { a: "ş" });
    await client.logout(s);
    expect(sent.map((r) => r.init.body)).toEqual([
      "assoscmd=anologin&rtype=json&userid=%C3%BC%20ser&sifre=p%26%3D%2B&sifre2=p%26%3D%2B&parola=1&",
      "cmd=CMD&callid=1000-i&pageName=PAGE&token=t%26x%3D1&jp=%7B%22a%22%3A%22%C5%9F%22%7D",
      "assoscmd=logout&rtype=json&token=t%26x%3D1&",
    ]);
    expect(sent[1]!.init.headers).toEqual({
      accept: "application/json, text/javascript, */*; q=0.01",
      "cache-control": "no-cache",
      "content-type": "application/x-www-form-urlencoded;charset=UTF-8",
      pragma: "no-cache",
      cookie: "J=1",
      Referer: `${BASE}/index.jsp`,
    });
    expect(sent[0]!.init.headers).not.toHaveProperty("cookie");
    expect(sent[2]!.init.headers.Referer).toBe(`${BASE}/intragiris.html`);
  });

  it("sends a forced logout even when the login gave no token", async () => {
    const { fetch, sent } = cannedFetch([
      { body: json({ error: "1", messages: [{ text: "güvenli çıkış" }] }), setCookies: ["J=9; Path=/"] },
      { body: json({ data: {} }) },
    ]);
    await createPortalClient({ fetch, baseUrl: BASE }).forceLogout("u", "p");
    expect(sent[1]!.init.body).toBe("assoscmd=logout&rtype=json&token=&");
    expect(sent[1]!.init.headers.cookie).toBe("J=9");
  });
});

describe("cookies", () => {
  it.each([
    [["A=1", "B=2"], ["B=3", "C=4"], ["A=1", "B=3", "C=4"]],
    [["A=1"], ["=x", "A="], ["A="]],
    [[], ["a=1", "A=2"], ["a=1", "A=2"]],
  ])("merges %j with %j", (previous, next, merged) => {
    expect(mergeCookies(previous, next)).toEqual(merged);
  });

  it("reads every set-cookie before its first ';' and skips empty ones", () => {
    const response = cannedResponse({ setCookies: ["J=1; Path=/; HttpOnly", " T=2;x", ";Path=/"] });
    expect(responseCookies(response)).toEqual(["J=1", " T=2"]);
  });

  it("replaces the session's cookies after a reply that carries a portal error", async () => {
    const { fetch } = cannedFetch([{ body: json({ error: "1" }), setCookies: ["A=2", "Z=3"] }]);
    const s = session();
    await failure(createPortalClient({ fetch, baseUrl: BASE }).dispatchCommand(s, "X", "P"));
    expect(s.cookies).toEqual(["A=2", "Z=3"]);
  });
});

describe("download", () => {
  const zip = new Uint8Array([0x50, 0x4b, 0x03, 0x04, 1, 2]);
  it("sends the query in order and returns a ZIP", async () => {
    const { fetch, sent } = cannedFetch([{ body: zip }]);
    const bytes = await createPortalClient({ fetch }).downloadInvoice(session(), "e-1", "Onaylandı");
    expect(bytes).toEqual(zip);
    expect(sent[0]!.url).toBe(
      `${BASE}/earsiv-services/download?token=tok&ettn=e-1&belgeTip=FATURA&onayDurumu=Onayland%C4%B1&cmd=EARSIV_PORTAL_BELGE_INDIR`,
    );
  });

  it.each([
    ["portal error object", { body: json({ error: "1", messages: [{ text: "Belge bulunamadı" }] }) }, "not-found", "Belge bulunamadı"],
    ["HTML page", { body: "<html>hata</html>" }, "unknown", "GİB beklenmeyen bir yanıt verdi"],
    ["bytes without the signature", { body: new Uint8Array([0x50, 0x4b, 0x05, 0x06]) }, "unknown", "PK\u0005\u0006"],
    ["plain text", { body: "Belge silinemez" }, "validation", "Belge silinemez"],
    ["ZIP on a failing status", { status: 500, body: zip }, "unknown", "PK\u0003\u0004\u0001\u0002"],
  ] as const)("refuses a %s", async (_label, reply, code, message) => {
    const { fetch } = cannedFetch([reply]);
    const error = await failure(createPortalClient({ fetch }).downloadInvoice(session(), "e", "Onaylandı"));
    expect([error.code, error.message]).toEqual([code, message]);
  });
});
