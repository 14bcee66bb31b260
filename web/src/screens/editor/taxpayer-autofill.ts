// Looks a valid tax number up on the portal when the form names nobody yet, and fills the names and the tax
// office once per result, never over what the user typed meanwhile.
import { useQuery } from "@tanstack/react-query";
import { useEffect, useRef } from "react";
import { taxpayerQuery, useGibAccount } from "../../portal/runner.ts";
import type { InvoiceRecipient } from "../../records/index.ts";
import { useEditorStore } from "./ports.ts";
import { taxpayerFilled, taxpayerLookupWanted, taxpayerPatch } from "./recipient-rules.ts";

export function useTaxpayerAutofill(
  recipient: InvoiceRecipient,
  apply: (patch: Partial<InvoiceRecipient>) => void,
  skip = false,
): boolean {
  const store = useEditorStore();
  const account = useGibAccount(store);
  const taxId = recipient.taxIDOrTRID.trim();
  const wanted = taxpayerLookupWanted(recipient, store.hasCredentials, skip);
  const query = useQuery({ ...taxpayerQuery(account, taxId), enabled: wanted });
  const result = query.data;
  const applied = useRef<unknown>(undefined);
  const latest = useRef({ recipient, apply });
  latest.current = { recipient, apply };

  useEffect(() => {
    if (!result || applied.current === result) return;
    applied.current = result;
    const patch = taxpayerPatch(latest.current.recipient, result);
    if (patch) latest.current.apply(patch);
  }, [result]);

  return !!result && taxId === recipient.taxIDOrTRID.trim() && taxpayerFilled(recipient, result);
}
