// A company whose setters change a live copy, for the tests of the tools that change records.
import type { CompanyInfo, Customer, Service } from "../../records";
import { BLANK_RECIPIENT } from "../../records";
import type { McpToolContext, ToolActionEvent } from "../context-types";
import { testContext, type TestCompany } from "../tool-context.test-support";
import type { ToolState } from "../state";

export const customer = (fields: Partial<Customer>): Customer => {
  const { id: _blank, ...recipient } = BLANK_RECIPIENT;
  return { ...recipient, id: "x", ...fields };
};

export const service = (fields: Partial<Service>): Service => ({
  id: "s",
  name: "Danışmanlık",
  quantity: 1,
  unitPrice: 100,
  VATRate: 20,
  unitType: "C62",
  discountRate: 0,
  discountAmount: 0,
  discountReason: "",
  gtip: "",
  ...fields,
});

export interface FakeCompany {
  context: McpToolContext;
  live: { customers: Customer[]; services: Service[]; companyInfo: CompanyInfo };
  actions: ToolActionEvent[];
}

export function fakeCompany(
  company: TestCompany,
  options: {
    others?: TestCompany[];
    actionsAllowed?: boolean;
    state?: ToolState;
    overrides?: Partial<McpToolContext>;
  } = {},
): FakeCompany {
  const base = testContext([company]).company();
  const live = { customers: base.customers, services: base.services, companyInfo: base.companyInfo };
  const actions: ToolActionEvent[] = [];
  let ids = 0;
  const context = testContext([company, ...(options.others ?? [])], {
    ...(options.actionsAllowed !== undefined ? { actionsAllowed: options.actionsAllowed } : {}),
    ...(options.state ? { state: options.state } : {}),
    overrides: {
      newId: () => `new-${++ids}`,
      onAction: (event) => void actions.push(event),
      setCustomers: (update) => ((live.customers = update(live.customers)), null),
      setServices: (update) => ((live.services = update(live.services)), null),
      setCompanyInfo: (update) => ((live.companyInfo = update(live.companyInfo)), null),
      ...options.overrides,
    },
  });
  return { context, live, actions };
}

/** The JSON body of a tool result. */
export const bodyOf = (result: { content: [{ text: string }] }) => JSON.parse(result.content[0].text);
