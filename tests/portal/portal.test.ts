// The web portal modules against the simulator over loopback.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { createPortalClient, isZipData, type PortalSession } from "../../web/src/portal/client";
import type { DraftInput } from "../../web/src/portal/commands";
import { GibError } from "../../web/src/portal/errors";
import { QueryClient } from "@tanstack/react-query";
import { closeGibSession, describeGibError } from "../../web/src/portal/catalog";
import { createGibRunner, createPortalQueries } from "../../web/src/portal/runner";
import type { AccountRef } from "../../web/src/portal/session-manager";
import { nodeFetch } from "./node-fetch";
import { MESSAGES, startPortalSimulator, type PortalSimulator } from "./simulator.mjs";

let sim: PortalSimulator;
beforeAll(async () => {
  sim = await startPortalSimulator();
});
afterAll(() => sim.close());
beforeEach(() => {
  sim.state.maintenance = false;
  sim.state.rateLimit = undefined;
  sim.expireSessions("33333301");
  sim.expireSessions("33333302");
});

const client = () => createPortalClient({ fetch: nodeFetch, baseUrl: sim.url });
const account = (key: string, password: string): AccountRef => ({
  key,
  credentials: async () => ({ username: key, password }),
});

const draft = (title: string): DraftInput => ({
  date: "05/03/2024",
  time: "10:00:00",
  taxIDOrTRID: "1234567890",
  title,
  fullAddress: "Moda Cad. 1",
  city: "İstanbul",
  grandTotal: 100,
  totalVAT: 20,
  grandTotalInclVAT: 120,
  paymentTotal: 120,
  items: [{ name: "Danışmanlık", quantity: 1, unitPrice: 100, price: 100, unitType: "C62", VATRate: 20, VATAmount: 20 }],
  currency: "TRY",
  invoiceType: "SATIS",
  taxOffice: "",
  name: "",
  surname: "",
  note: "",
});

async function failure(promise: Promise<unknown>): Promise<GibError> {
  const error = await promise.then(
    () => undefined,
    (e: unknown) => e,
  );
  if (!(error instanceof GibError)) throw new Error(`expected a GibError, got ${String(error)}`);
  return error;
}

describe("portal client against the simulator", () => {
  it("issues a draft, finds its ETTN, signs it with the SMS code and downloads it", async () => {
    const c = client();
    const session = await c.login("33333301", "1");
    expect(session.cookies[0]).toMatch(/^JSESSIONID=/);
    const other = await c.createDraftInvoice(session, draft("Başka Müşteri"));
    const created = await c.createDraftInvoice(session, draft("Acme Danışmanlık A.Ş."));
    expect(created.uuid).not.toBe(other.uuid);
    const row = sim.invoices("33333301").find((inv) => inv.row.ettn === created.uuid)!.row;
    expect(row.aliciUnvanAdSoyad).toBe("Acme Danışmanlık A.Ş.");

    const { phone, oid } = await c.startSMSSign(session);
    expect(phone).toBe("5551234567");
    const wrong = await failure(c.verifyAndSign(session, "000000", oid, [created.uuid]));
    expect(wrong.code).toBe("sms-code-wrong");
    await c.verifyAndSign(session, sim.lastSmsCode("33333301")!, oid, [created.uuid]);
    expect(row.onayDurumu).toBe("Onaylandı");

    const zip = await c.downloadInvoice(session, created.uuid, "Onaylandı");
    expect(isZipData(zip)).toBe(true);
    const missing = await failure(c.downloadInvoice(session, "nope", "Onaylandı"));
    expect(missing.code).toBe("not-found");

    const drafts = await c.getDrafts(session, "01/03/2024", "10/03/2024");
    const otherRow = drafts.find((r) => r.ettn === other.uuid)!;
    await c.cancelInvoice(session, "Taslak silindi", otherRow);
    expect(sim.invoices("33333301").find((inv) => inv.row.ettn === other.uuid)!.row.onayDurumu).toBe("Silinmiş");
    const signedRow = drafts.find((r) => r.ettn === created.uuid)!;
    expect((await failure(c.cancelInvoice(session, "x", signedRow))).code).toBe("validation");
    await c.logout(session);
    expect(sim.openSessions("33333301")).toHaveLength(0);
  });

  it("sends the newest cookies and reads identity, taxpayer and detail", async () => {
    const c = client();
    const session: PortalSession = await c.login("33333302", "2");
    const before = session.cookies.join("; ");
    expect(await c.getUserInfo(session)).toEqual({ name: "AYŞE YILMAZ", taxID: "12345678901", taxOffice: "BEŞİKTAŞ" });
    expect(session.cookies.join("; ")).not.toBe(before);
    const cookieHeader = session.cookies.join("; ");
    expect(cookieHeader).toMatch(/^JSESSIONID=\w+; TS01abcdef=\d+; EMPTY=$/);
    await c.getTaxpayer(session, "1234567890");
    expect(sim.state.requests.at(-1)!.headers.cookie).toBe(cookieHeader);
    expect(await c.getTaxpayer(session, "9999999999")).toBeUndefined();
    const sms = await failure(c.startSMSSign(session));
    expect(sms.code).toBe("sms-failed");
    await c.logout(session);
  });

  it.each([
    ["maintenance page", () => void (sim.state.maintenance = true), "maintenance"],
    ["rate limit", () => void (sim.state.rateLimit = { max: 0, windowMs: 60_000 }), "rate-limit"],
    ["dropped connection", () => sim.inject({ path: "login", kind: "reset" }), "network"],
    ["500 portal error", () => sim.inject({ path: "login", status: 500, body: { error: "1", messages: [{ text: "Oturum süresi doldu" }] } }), "session-expired"],
  ])("classifies a %s", async (_label, arrange, code) => {
    arrange();
    expect((await failure(client().login("33333301", "1"))).code).toBe(code);
  });

  it("refuses a form whose fields stray from the portal's order", async () => {
    const response = await nodeFetch(`${sim.url}/earsiv-services/assos-login`, {
      method: "POST",
      headers: { "content-type": "application/x-www-form-urlencoded;charset=UTF-8", Referer: `${sim.url}/intragiris.html` },
      body: "assoscmd=anologin&userid=33333301&rtype=json&sifre=1&sifre2=1&parola=1&",
    });
    expect(response.status).toBe(400);
    expect(await response.text()).toMatch(/^simulator: form fields/);
  });

  it("refuses a wrong password and a second open session", async () => {
    expect((await failure(client().login("33333301", "x"))).code).toBe("auth");
    const first = await client().login("33333301", "1");
    const locked = await failure(client().login("33333301", "1"));
    expect([locked.code, locked.gibMessage]).toEqual(["session-locked", MESSAGES.locked]);
    await client().forceLogout("33333301", "1");
    expect(sim.openSessions("33333301")).toHaveLength(0);
    expect((await failure(client().getUserInfo(first))).code).toBe("session-expired");
  });
});

describe("runner against the simulator", () => {
  it("logs a crashed run's leftover out before logging in again", async () => {
    const leftover = await client().login("33333301", "1");
    const stored: Record<string, PortalSession> = { "33333301": leftover };
    const identities: unknown[] = [];
    const { runner, onGibIdentity } = createGibRunner(
      client(),
      { read: () => ({ ...stored }), write: (k, s) => void (s ? (stored[k] = s) : delete stored[k]) },
      0,
    );
    onGibIdentity((user, identity) => identities.push([user, identity?.taxID]));
    const rows = await runner.run(account("33333301", "1"), (session) => client().getDrafts(session, "01/03/2024", "07/03/2024"));
    expect(Array.isArray(rows)).toBe(true);
    expect(identities).toEqual([["33333301", "3333333301"]]);
    await runner.quit();
    expect(sim.openSessions("33333301")).toHaveLength(0);
    expect(stored).toEqual({});
  });
});

describe("locked sessions and listing through the runner", () => {
  it("offers closing a session left open elsewhere, and the retry then works", async () => {
    await client().login("33333302", "2"); // a session of the same user in a browser
    const { runner } = createGibRunner(client(), undefined, 0);
    const ayse = account("33333302", "2");
    const error = await runner.run(ayse, (s) => client().getUserInfo(s)).catch((e: unknown) => e);
    expect(describeGibError(error)).toMatchObject({ code: "session-locked", action: "close-session" });
    expect(await closeGibSession(error)).toBe(true);
    expect(sim.openSessions("33333302")).toHaveLength(0);
    expect((await runner.run(ayse, (s) => client().getUserInfo(s))).taxID).toBe("12345678901");
    await runner.quit();
  });

  it("lists a range week by week through the query cache", async () => {
    sim.addInvoice("33333301", { date: "08/01/2024", aliciUnvanAdSoyad: "Eski Müşteri" });
    sim.addInvoice("33333301", { date: "17/01/2024", aliciUnvanAdSoyad: "Yeni Müşteri" });
    const stored = new Map<string, string>();
    const storage = {
      getItem: (k: string) => stored.get(k) ?? null,
      setItem: (k: string, v: string) => void stored.set(k, v),
      removeItem: (k: string) => void stored.delete(k),
    } as unknown as Storage;
    const { runner } = createGibRunner(client(), undefined, 0);
    const queries = createPortalQueries({ runner, client: client(), today: () => new Date(2024, 5, 1), storage: () => storage });
    const cache = new QueryClient();
    const me = account("33333301", "1");
    const range = { start: "08/01/2024", end: "20/01/2024" };
    const rows = await cache.fetchQuery(queries.invoicesQuery(me, range));
    expect(rows.map((r) => r.aliciUnvanAdSoyad)).toEqual(["Yeni Müşteri", "Eski Müşteri"]);
    expect(cache.getQueryData(queries.invoicesProgressKey(me, range))).toEqual({ done: 2, total: 2 });
    expect(Object.keys(JSON.parse(stored.get("korvane-invoice-weeks:33333301")!))).toEqual(["15/01/2024", "08/01/2024"]);
    const listCalls = () => sim.state.requests.filter((r) => r.name === "EARSIV_PORTAL_TASLAKLARI_GETIR").length;
    const before = listCalls();
    await cache.fetchQuery({ ...queries.invoicesQuery(me, { start: "09/01/2024", end: "19/01/2024" }) });
    expect(listCalls()).toBe(before);
    await runner.quit();
  });
});
