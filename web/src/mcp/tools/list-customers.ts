import { customerDisplayName, sortByLastInvoiced } from "../../invoice/customers";
import { textArgument } from "../args";
import { defineTool, matchesWords, toolResult } from "../framework";
import { z } from "../zod";
import { customerView } from "./customer-view";

export const listCustomers = defineTool({
  name: "list_customers",
  description:
    "The active company's saved customers in Korvane, most recently invoiced first, with their invoice defaults. Use a customer's id as create_invoice's customerId.",
  annotations: { openWorldHint: false, readOnlyHint: true },
  inputSchema: z.object({
    query: textArgument().optional().describe("Words to look for; all of them must match"),
  }),
  gib: false,
  async run(context, { query }) {
    const customers = sortByLastInvoiced(context.company().customers).filter((customer) =>
      matchesWords(query, customerDisplayName(customer), customer.taxIDOrTRID),
    );
    return toolResult({ customers: customers.map(customerView) }, `${customers.length} müşteri`);
  },
});
