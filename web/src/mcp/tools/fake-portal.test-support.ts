// A portal for tool tests: invoices kept in memory, every command recorded, and a tool context that
// runs portal jobs and leases on it.
import type { PortalSession } from "../../portal/client";
import type { PortalInvoiceRow } from "../../portal/commands";
import { GibError } from "../../portal/errors";
import type { Customer } from "../../records";
import type { McpToolContext, ToolClient } from "../context-types";
import type { ToolState } from "../state";
import { testContext } from "../tool-context.test-support";

export interface FakeInvoice {
  row: PortalInvoiceRow;
  detail: Record<string, unknown>;
}

export interface FakePortal {
  invoices: FakeInvoice[];
  calls: string[];
  released: unknown[];
  client: ToolClient;
  smsCode: string;
  /** Runs before the next verification answers; a test holds it open to play with the clock. */
  beforeVerify?: () => Promise<void>;
  add(fields: { uuid: string; date: string; status?: string; number?: string; recipient?: string; detail?: Record<string, unknown> }): FakeInvoice;
}

const SESSION = { token: "t" } as unknown as PortalSession;

function day(text: string): number {
  const [d, m, y] = text.replaceAll("-", "/").split("/").map(Number) as [number, number, number];
  return Date.UTC(y, m - 1, d);
}

export function fakePortal(): FakePortal {
  const portal: FakePortal = {
    invoices: [],
    calls: [],
    released: [],
    smsCode: "123456",
    add({ uuid, date, status = "Onaylanmadı", number = `GIB2026${uuid}`, recipient = "ACME LTD", detail = {} }) {
      const invoice: FakeInvoice = {
        row: {
          ettn: uuid,
          belgeNumarasi: number,
          belgeTarihi: date.replaceAll("/", "-"),
          aliciUnvanAdSoyad: recipient,
          aliciVknTckn: "1234567890",
          onayDurumu: status,
        },
        detail: {
          faturaUuid: uuid,
          belgeNumarasi: number,
          faturaTarihi: date,
          aliciUnvan: recipient,
          vknTckn: "1234567890",
          paraBirimi: "TRY",
          malHizmetTable: [{ malHizmet: "Danışmanlık", miktar: 1, birimFiyat: 100, kdvOrani: 20, birim: "C62" }],
          odenecekTutar: 120,
          ...detail,
        },
      };
      portal.invoices.push(invoice);
      return invoice;
    },
    client: {
      async getDrafts(_session, start, end) {
        portal.calls.push(`getDrafts ${start} ${end}`);
        return portal.invoices
          .filter((inv) => day(String(inv.row.belgeTarihi)) >= day(start) && day(String(inv.row.belgeTarihi)) <= day(end))
          .map((inv) => ({ ...inv.row }));
      },
      async getInvoiceDetail(_session, ettn) {
        portal.calls.push(`getInvoiceDetail ${ettn}`);
        const found = portal.invoices.find((inv) => inv.row.ettn === ettn);
        if (!found) throw new GibError("not-found", "Fatura bulunamadı");
        return found.detail;
      },
      async getInvoiceHTML(_session, ettn, onayDurumu) {
        portal.calls.push(`getInvoiceHTML ${ettn} ${onayDurumu}`);
        return `<html><body>${ettn}</body></html>`;
      },
      async createDraftInvoice(_session, draft) {
        portal.calls.push("createDraftInvoice");
        const uuid = `new-${portal.invoices.length + 1}`;
        portal.add({ uuid, date: draft.date, recipient: draft.title || `${draft.name} ${draft.surname}`, detail: { draft } });
        return { uuid, date: draft.date, response: { data: "" } } as never;
      },
      async getTaxpayer() {
        return undefined;
      },
      async startSMSSign() {
        portal.calls.push("startSMSSign");
        return { phone: "0 532 123 45 67", oid: "oid-1" };
      },
      async verifyAndSign(_session, code, _oid, ettns) {
        portal.calls.push(`verifyAndSign ${code}`);
        await portal.beforeVerify?.();
        if (code !== portal.smsCode) throw new GibError("sms-code-wrong", "SMS şifresi hatalı");
        for (const inv of portal.invoices) if (ettns.includes(String(inv.row.ettn))) inv.row.onayDurumu = "Onaylandı";
        return { data: { sonuc: "1" } } as never;
      },
      async cancelInvoice(_session, reason, row) {
        portal.calls.push(`cancelInvoice ${String(row.ettn)} ${reason}`);
        const found = portal.invoices.find((inv) => inv.row.ettn === row.ettn)!;
        found.row.onayDurumu = "Silinmiş";
        return { data: "1 fatura başarıyla silindi." } as never;
      },
    },
  };
  return portal;
}

export function portalContext(
  portal: FakePortal,
  options: {
    actionsAllowed?: boolean;
    customers?: Customer[];
    state?: ToolState;
    overrides?: Partial<McpToolContext>;
    companies?: { id: string; name: string; taxID?: string }[];
  } = {},
): McpToolContext {
  let ids = 0;
  const companies = options.companies ?? [{ id: "c1", name: "Acme", taxID: "9999999999" }];
  return testContext(
    companies.map((company) => ({ ...company, customers: options.customers ?? [] })),
    {
      actionsAllowed: options.actionsAllowed ?? true,
      ...(options.state ? { state: options.state } : {}),
      overrides: {
        client: portal.client,
        gib: (job) => job(SESSION),
        lease: async () => ({ session: SESSION, release: (error?: unknown) => void portal.released.push(error ?? "ok") }),
        newId: () => `id${++ids}`,
        ...options.overrides,
      },
    },
  );
}
