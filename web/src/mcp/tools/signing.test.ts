import { describe, expect, it } from "vitest";
import { GibError } from "../../portal/errors";
import type { ToolActionEvent } from "../context-types";
import { runMcpTool } from "../mcp-tools";
import { SIGNING_TTL_MS, createToolState } from "../state";
import { fakeTime } from "../tool-context.test-support";
import { fakePortal, portalContext, type FakePortal } from "./fake-portal.test-support";
import { maskPhone } from "./signing";

const signal = new AbortController().signal;
const body = (result: { content: [{ text: string }] }) => JSON.parse(result.content[0].text);

function setup(options: { actionsAllowed?: boolean } = {}) {
  const time = fakeTime();
  const ended: string[] = [];
  let ids = 0;
  const state = createToolState({ ...time, newId: () => `op${++ids}`, onSigningEnd: (_op, reason) => void ended.push(reason) });
  const portal = fakePortal();
  portal.add({ uuid: "d1", date: "10/01/2026", number: "GIB1", recipient: "ACME LTD" });
  portal.add({ uuid: "d2", date: "11/01/2026", number: "GIB2", recipient: "BETA A.Ş." });
  portal.add({ uuid: "s1", date: "10/01/2026", status: "Onaylandı" });
  const actions: ToolActionEvent[] = [];
  const context = portalContext(portal, {
    state,
    actionsAllowed: options.actionsAllowed ?? true,
    overrides: { onAction: (event) => void actions.push(event) },
  });
  const call = (name: string, args: object) => runMcpTool(context, name, args, signal);
  const request = async (uuids: string[] = ["d1", "d2"]) => body((await call("request_signing_sms", { uuids })).result);
  return { time, state, ended, portal, actions, context, call, request };
}

describe("maskPhone", () => {
  it.each([
    ["0 532 123 45 67", "*******4567"],
    ["5321234567", "******4567"],
    ["1234", "****"],
    ["", "****"],
  ])("%j → %s", (phone, masked) => {
    expect(maskPhone(phone)).toBe(masked);
  });
});

describe("request_signing_sms", () => {
  it("checks the drafts, holds the session and has the SMS sent", async () => {
    const { request, portal, actions } = setup();
    const answer = await request();
    expect(answer).toMatchObject({
      expiresInSeconds: 180,
      invoices: [
        { date: "10/01/2026", number: "GIB1", recipient: "ACME LTD", total: { amount: 120, currency: "TRY" }, uuid: "d1" },
        { date: "11/01/2026", number: "GIB2", recipient: "BETA A.Ş.", uuid: "d2" },
      ],
      message: "SMS şifresi *******4567 numarasına gönderildi. Telefonuna gelen 6 haneli şifreyi yaz; 3 dakika içinde kullanılmalı.",
      operationId: "op1",
      phone: "*******4567",
    });
    expect(portal.calls).toContain("startSMSSign");
    expect(portal.released).toEqual([]);
    expect(actions).toEqual([
      {
        kind: "signing-requested",
        count: 2,
        drafts: ["GIB1, 10/01/2026, ₺120,00", "GIB2, 11/01/2026, ₺120,00"],
        expiresAt: 1_000_000 + SIGNING_TTL_MS,
        operationId: "op1",
      },
    ]);
  });

  it("sends no SMS when one invoice is not a draft, and gives the session back", async () => {
    const { call, portal } = setup();
    const { result } = await call("request_signing_sms", { uuids: ["d1", "s1", "zz"] });
    expect(body(result).error).toMatchObject({
      code: "not-a-draft",
      message: "SMS şifresi istenmedi: bazı faturalar onaylanacak bir taslak değil.",
      invoices: [
        { message: "Onaylı, taslak değil", uuid: "s1" },
        { message: "GİB’de bulunamadı", uuid: "zz" },
      ],
    });
    expect(portal.calls).not.toContain("startSMSSign");
    expect(portal.released).toEqual(["ok"]);
  });

  it("ends the session with a portal failure and starts no SMS wait", async () => {
    const { call, portal, state } = setup();
    const failure = new GibError("sms-failed", "SMS gönderimi başarısız");
    portal.client.startSMSSign = async () => Promise.reject(failure);
    const { result } = await call("request_signing_sms", { uuids: ["d1"] });
    expect(body(result).error.code).toBe("sms-failed");
    expect(portal.released).toEqual([failure]);
    expect(state.signing.smsWait()).toBe(0);
  });

  it.each([
    [{ uuids: Array.from({ length: 21 }, (_, i) => `u${i}`) }, "En çok 20 öğe olabilir."],
    [{ uuids: ["d1", "d1"] }, "Her ETTN’yi yalnızca bir kez ver."],
    [{ uuids: [] }, "En az 1 öğe olmalı."],
  ])("refuses %j under uuids", async (args, message) => {
    const { call } = setup();
    const { result } = await call("request_signing_sms", args);
    expect(body(result).error).toMatchObject({ code: "invalid-input", fields: { uuids: message } });
  });

  it("sends at most one SMS a minute; the next one replaces the operation", async () => {
    const { request, call, time, ended, portal } = setup();
    const first = await request(["d1"]);
    time.advance(30_000);
    const early = body((await call("request_signing_sms", { uuids: ["d1"] })).result);
    expect(early.error).toMatchObject({ code: "rate-limit", retryAfterSeconds: 30 });
    time.advance(31_000);
    const second = await request(["d1"]);
    expect(second.operationId).toBe("op2");
    expect(ended).toEqual(["replaced"]);
    expect(portal.released).toEqual(["ok"]);
    const old = await call("sign_invoices", { code: "123456", operationId: first.operationId });
    expect(body(old.result).error.code).toBe("unknown-operation");
  });
});

describe("sign_invoices", () => {
  it("signs with the code without its spaces, answers each status and releases the session", async () => {
    const { request, call, portal, ended, actions } = setup();
    const { operationId } = await request();
    const { result, activity } = await call("sign_invoices", { code: " 123 456 ", operationId });
    expect(body(result)).toMatchObject({
      invoices: [
        { number: "GIB1", recipient: "ACME LTD", status: "Onaylı", uuid: "d1" },
        { number: "GIB2", recipient: "BETA A.Ş.", status: "Onaylı", uuid: "d2" },
      ],
      message: "2 fatura onaylandı.",
    });
    expect(portal.calls).toContain("verifyAndSign 123456");
    expect(portal.calls.filter((c) => c.startsWith("getDrafts")).slice(-2)).toEqual([
      "getDrafts 10/01/2026 10/01/2026",
      "getDrafts 11/01/2026 11/01/2026",
    ]);
    expect(ended).toEqual(["signed"]);
    expect(portal.released).toEqual(["ok"]);
    expect(actions.at(-1)).toMatchObject({ kind: "signed" });
    expect(activity).toMatchObject({ result: "2 fatura onaylandı", summary: "SMS şifresiyle onay" });
  });

  it("counts three wrong codes down, then ends the operation", async () => {
    const { request, call, ended, portal } = setup();
    const { operationId } = await request(["d1"]);
    const answers = [];
    for (let i = 0; i < 3; i++) answers.push(body((await call("sign_invoices", { code: "000000", operationId })).result).error);
    expect(answers[0]).toMatchObject({ code: "sms-code-wrong", attemptsLeft: 2 });
    expect(answers[1]).toMatchObject({ code: "sms-code-wrong", attemptsLeft: 1 });
    expect(answers[2]).toEqual(
      expect.objectContaining({
        code: "sms-code-wrong",
        message: "SMS şifresi üç kez kabul edilmedi. request_signing_sms ile yeni bir SMS şifresi iste.",
      }),
    );
    expect(answers[2]).not.toHaveProperty("attemptsLeft");
    expect(ended).toEqual(["failed"]);
    expect(portal.released).toEqual(["ok"]);
    const after = await call("sign_invoices", { code: "123456", operationId });
    expect(body(after.result).error.code).toBe("unknown-operation");
  });

  it.each([
    ["", "SMS şifresini gir"],
    ["12a456", "SMS şifresini yalnızca rakamla yaz"],
    ["12345", "SMS şifresinin 6 hanesini de gir"],
  ])("checks the code %j before the portal", async (code, message) => {
    const { request, call, portal } = setup();
    const { operationId } = await request(["d1"]);
    const { result } = await call("sign_invoices", { code, operationId });
    expect(body(result).error).toMatchObject({ code: "invalid-input", message });
    expect(portal.calls.some((c) => c.startsWith("verifyAndSign"))).toBe(false);
  });

  it("answers operation-expired after 181 s, also once its timer ended it", async () => {
    const { request, call, time, ended, portal } = setup();
    const { operationId } = await request(["d1"]);
    time.advance(181_000);
    expect(ended).toEqual(["expired"]);
    expect(portal.released).toEqual(["ok"]);
    const { result } = await call("sign_invoices", { code: "123456", operationId });
    expect(body(result).error.code).toBe("operation-expired");
  });

  it("refuses another company's call and leaves the operation living", async () => {
    const time = fakeTime();
    const state = createToolState(time);
    const portal = fakePortal();
    portal.add({ uuid: "d1", date: "10/01/2026" });
    const context = portalContext(portal, {
      state,
      companies: [
        { id: "c1", name: "Acme", taxID: "1111111111" },
        { id: "c2", name: "Beta", taxID: "2222222222" },
      ],
    });
    const { operationId } = body((await runMcpTool(context, "request_signing_sms", { uuids: ["d1"] }, signal)).result);
    const other = await runMcpTool(context, "sign_invoices", { code: "123456", operationId, company: "c2" }, signal);
    expect(body(other.result).error.code).toBe("other-company");
    expect(state.signing.find(operationId)).not.toBeNull();
    const own = await runMcpTool(context, "sign_invoices", { code: "123456", operationId, company: "c1" }, signal);
    expect(body(own.result).message).toBe("Fatura onaylandı.");
  });

  it("ends the operation with a portal failure, ending the session", async () => {
    const { request, call, ended, portal } = setup();
    const { operationId } = await request(["d1"]);
    const failure = new GibError("network", "offline");
    portal.client.verifyAndSign = async () => Promise.reject(failure);
    const { result } = await call("sign_invoices", { code: "123456", operationId });
    expect(body(result).error.code).toBe("network");
    expect(ended).toEqual(["failed"]);
    expect(portal.released).toEqual([failure]);
  });

  // The portal answers while the operation's life runs out, or while the user presses Vazgeç: the
  // answer must still be the portal's, and the session is held until then.
  it.each([
    ["expiry", (s: ReturnType<typeof setup>) => s.time.advance(SIGNING_TTL_MS + 5_000)],
    ["Vazgeç", (s: ReturnType<typeof setup>) => s.state.signing.end("op1", "cancelled")],
    ["switch off", (s: ReturnType<typeof setup>) => s.state.signing.endAll("cancelled")],
    ["server stop", (s: ReturnType<typeof setup>) => s.state.dispose()],
  ])("an end asked for during verification (%s) waits for it", async (_name, endIt) => {
    const s = setup();
    const { operationId } = await s.request(["d1"]);
    let answer!: () => void;
    s.portal.beforeVerify = () => new Promise<void>((resolve) => (answer = resolve));
    const signing = s.call("sign_invoices", { code: "123456", operationId });
    await Promise.resolve();
    await new Promise((resolve) => setTimeout(resolve, 0));
    endIt(s);
    expect(s.ended).toEqual([]);
    expect(s.portal.released).toEqual([]);
    const second = await s.call("sign_invoices", { code: "123456", operationId });
    expect(body(second.result).error.code).toBe("busy");
    answer();
    const { result } = await signing;
    expect(result.isError).toBeUndefined();
    expect(body(result).invoices[0].status).toBe("Onaylı");
    expect(s.ended).toEqual(["signed"]);
    expect(s.portal.released).toEqual(["ok"]);
  });

  it("a wrong code answered after the expiry ends the operation as expired", async () => {
    const s = setup();
    const { operationId } = await s.request(["d1"]);
    let answer!: () => void;
    s.portal.beforeVerify = () => new Promise<void>((resolve) => (answer = resolve));
    const signing = s.call("sign_invoices", { code: "000000", operationId });
    await new Promise((resolve) => setTimeout(resolve, 0));
    s.time.advance(SIGNING_TTL_MS + 1);
    expect(s.ended).toEqual([]);
    answer();
    expect(body((await signing).result).error.code).toBe("operation-expired");
    expect(s.ended).toEqual(["expired"]);
    expect(s.portal.released).toEqual(["ok"]);
  });

  it("answers success with a warning when what follows the signing fails", async () => {
    const s = setup();
    const { operationId } = await s.request(["d1"]);
    const context = portalContext(s.portal, {
      state: s.state,
      overrides: {
        onAction: () => {
          throw new Error("toast kapalı");
        },
      },
    });
    const { result } = await runMcpTool(context, "sign_invoices", { code: "123456", operationId }, signal);
    expect(result.isError).toBeUndefined();
    expect(body(result).warning).toContain("toast kapalı");
    expect(s.ended).toEqual(["signed"]);
  });
});

describe("delete_draft", () => {
  function deleting(portal: FakePortal = fakePortal()) {
    const actions: ToolActionEvent[] = [];
    const context = portalContext(portal, { overrides: { onAction: (event) => void actions.push(event) } });
    return { portal, actions, run: (args: object) => runMcpTool(context, "delete_draft", args, signal) };
  }

  it("deletes a draft found within a week of its date, in one job", async () => {
    const { portal, actions, run } = deleting();
    portal.add({ uuid: "d1", date: "10/01/2026", number: "GIB1" });
    const { result, activity } = await run({ uuid: "d1", date: "12/01/2026" });
    expect(body(result)).toMatchObject({ message: "Taslak silindi.", uuid: "d1" });
    expect(portal.calls).toEqual(["getDrafts 05/01/2026 19/01/2026", "cancelInvoice d1 Taslak silindi"]);
    expect(actions).toEqual([{ kind: "draft-deleted", number: "GIB1", uuid: "d1" }]);
    expect(activity.result).toBe("GIB1 silindi");
    const again = await run({ uuid: "d1", reason: "Yanlış" });
    expect(body(again.result).error).toMatchObject({
      code: "not-a-draft",
      message: "Bu fatura imzasız bir taslak değil (Silindi). Korvane yalnızca taslakları siler; onaylı bir faturayı GİB portalından iptal et.",
    });
    expect(portal.calls.at(-1)).toBe("getDrafts 17/10/2025 15/01/2026");
  });

  it("refuses a signed invoice, and names the 14-day window of a draft it does not find", async () => {
    const { portal, run } = deleting();
    portal.add({ uuid: "s1", date: "10/01/2026", status: "Onaylandı" });
    Object.assign(portal.invoices[0]!.row, { iptalItiraz: "0", iptalItirazDurumu: "0" });
    portal.add({ uuid: "old", date: "01/12/2025" });
    expect(body((await run({ uuid: "s1" })).result).error.message).toContain("(Onaylı)");
    const missing = body((await run({ uuid: "old", date: "21/12/2025" })).result).error;
    expect(missing).toMatchObject({
      code: "not-found",
      message: "old ETTN’li fatura 14/12/2025 ile 28/12/2025 arasında bulunamadı. ETTN’yi ve tarihi list_invoices ile kontrol et.",
    });
    expect(portal.calls.some((c) => c.startsWith("cancelInvoice"))).toBe(false);
  });

  it("answers success with a warning when the deletion's notice fails", async () => {
    const portal = fakePortal();
    portal.add({ uuid: "d1", date: "10/01/2026" });
    const context = portalContext(portal, { overrides: { onAction: () => { throw new Error("kapalı"); } } });
    const { result } = await runMcpTool(context, "delete_draft", { uuid: "d1" }, signal);
    expect(result.isError).toBeUndefined();
    expect(body(result).warning).toContain("kapalı");
  });
});

describe("gated tools with actions off", () => {
  it.each([
    ["request_signing_sms", { uuids: ["d1"] }],
    ["sign_invoices", { code: "123456", operationId: "op1" }],
    ["delete_draft", { uuid: "d1" }],
  ])("%s is refused before anything reaches the portal", async (name, args) => {
    const s = setup({ actionsAllowed: false });
    const { result } = await s.call(name, args);
    expect(body(result).error.code).toBe("actions-off");
    expect(s.portal.calls).toEqual([]);
  });

  it("delete_draft and sign_invoices take at most ten calls a minute", async () => {
    const { call } = setup();
    for (let i = 0; i < 10; i++) await call("delete_draft", { uuid: "zz" });
    expect(body((await call("delete_draft", { uuid: "zz" })).result).error.code).toBe("rate-limit");
    for (let i = 0; i < 10; i++) await call("sign_invoices", { code: "123456", operationId: "none" });
    expect(body((await call("sign_invoices", { code: "123456", operationId: "none" })).result).error.code).toBe("rate-limit");
  });
});
