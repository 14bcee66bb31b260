// The web user interface's data store: companies, the active company, the edited invoice, portal
// passwords and sessions in the keyring vault, and the due dates of issued invoices.
export type * from "./types.ts";
