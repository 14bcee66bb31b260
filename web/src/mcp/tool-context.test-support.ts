// A tool context over plain records, for tests of the framework and of tools.
import type { CompanyInfo, Customer, Entity, GibIdentity, Service } from "../records";
import { BLANK_COMPANY_INFO } from "../records";
import { createImportRunRegistry } from "../import-run/registry";
import type { McpToolContext } from "./context-types";
import { createToolState, type ToolState } from "./state";

export interface TestCompany {
  id: string;
  name: string;
  taxID?: string;
  customers?: Customer[];
  services?: Service[];
  companyInfo?: Partial<CompanyInfo>;
  gibIdentity?: GibIdentity;
  hasCredentials?: boolean;
}

export function testContext(
  companies: TestCompany[],
  options: { activeId?: string; actionsAllowed?: boolean; state?: ToolState; overrides?: Partial<McpToolContext> } = {},
): McpToolContext {
  const state = options.state ?? createToolState();
  const build = (company: TestCompany): McpToolContext => ({
    actionsAllowed: () => options.actionsAllowed ?? false,
    client: {} as McpToolContext["client"],
    companies: () => [],
    company: () => ({
      companyInfo: { ...BLANK_COMPANY_INFO, taxID: company.taxID ?? "", ...company.companyInfo },
      customers: company.customers ?? [],
      ...(company.gibIdentity ? { gibIdentity: company.gibIdentity } : {}),
      hasCredentials: company.hasCredentials ?? true,
      id: company.id,
      name: company.name,
      services: company.services ?? [],
    }),
    forCompany(text) {
      const byId = companies.find((c) => c.id === text);
      if (byId) return build(byId);
      const digits = text.replace(/\D/gu, "");
      if (digits === "") return null;
      const matches = companies.filter((c) => (c.taxID ?? "").replace(/\D/gu, "") === digits);
      if (matches.length > 1) return "ambiguous";
      return matches[0] ? build(matches[0]) : null;
    },
    checkLogin: async () => Promise.reject(new Error("no portal")),
    currencyRate: async () => undefined,
    download: async () => ({ name: "", path: null }),
    forceLogout: async () => {},
    gib: async () => Promise.reject(new Error("no portal")),
    imports: createImportRunRegistry(),
    invoiceDueDate: () => undefined,
    lease: async () => Promise.reject(new Error("no portal")),
    newId: () => "id",
    now: () => new Date(2026, 0, 15, 12),
    onAction: () => {},
    onDraftCreated: async () => {},
    setCompanyInfo: () => null,
    setCustomers: () => null,
    setServices: () => null,
    state,
    ...options.overrides,
  });
  const active = companies.find((c) => c.id === options.activeId) ?? companies[0]!;
  return build(active);
}

export type { Entity };

/** A saved customer with every recipient text empty but those given. */
export function testCustomer(fields: Partial<Customer>): Customer {
  return {
    id: "x",
    title: "",
    name: "",
    surname: "",
    taxIDOrTRID: "",
    taxOffice: "",
    fullAddress: "",
    country: "",
    city: "",
    district: "",
    ...fields,
  };
}

/** A clock and one-shot timers that only move when the test says so, for `createToolState`. */
export function fakeTime() {
  let now = 1_000_000;
  const timers = new Map<number, { at: number; fn: () => void }>();
  let next = 1;
  return {
    now: () => now,
    setTimer: (fn: () => void, ms: number) => {
      timers.set(next, { at: now + ms, fn });
      return next++;
    },
    clearTimer: (handle: unknown) => void timers.delete(handle as number),
    advance(ms: number) {
      now += ms;
      for (const [id, timer] of [...timers]) {
        if (timer.at <= now) {
          timers.delete(id);
          timer.fn();
        }
      }
    },
    pending: () => timers.size,
  };
}
