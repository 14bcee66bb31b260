// The total of one portal invoice, read from its detail only once the row has been on screen, as
// background work that yields to whatever the user asked for.
import { formatMoney } from "@korvane/ui";
import * as stylex from "@stylexjs/stylex";
import { useQuery } from "@tanstack/react-query";
import { useEffect, useRef, useState } from "react";
import { fromPortalDetail } from "../../invoice/invoice-shapes";
import { rowText } from "../../invoice/invoice-list";
import type { PortalInvoiceRow } from "../../portal/commands";
import { invoiceDetailQuery, useGibAccount } from "../../portal/runner";
import type { AccountRef } from "../../portal/session-manager";
import { useStore } from "../../store";

const styles = stylex.create({
  bar: { display: "inline-block", width: "4rem", height: ".75rem", borderRadius: 4, backgroundColor: "var(--muted)" },
});

function useSeenOnce<T extends Element>(): [React.RefObject<T | null>, boolean] {
  const ref = useRef<T | null>(null);
  const [seen, setSeen] = useState(false);
  useEffect(() => {
    const element = ref.current;
    if (seen || !element) return;
    if (typeof IntersectionObserver === "undefined") {
      setSeen(true);
      return;
    }
    const observer = new IntersectionObserver((entries) => {
      if (entries.some((entry) => entry.isIntersecting)) setSeen(true);
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [seen]);
  return [ref, seen];
}

export function InvoiceAmount({ row }: { row: PortalInvoiceRow }) {
  const store = useStore();
  return <AccountInvoiceAmount row={row} account={useGibAccount(store)} />;
}

/** The amount read through the given account, for screens that reach the store through their own port. */
export function AccountInvoiceAmount({ row, account }: { row: PortalInvoiceRow; account: AccountRef }) {
  const [ref, seen] = useSeenOnce<HTMLSpanElement>();
  const deleted = rowText(row.onayDurumu) === "Silinmiş";
  const ettn = rowText(row.ettn);
  const detail = useQuery({
    ...invoiceDetailQuery(account, ettn, true),
    enabled: seen && !deleted && ettn !== "",
    select: fromPortalDetail,
  });
  if (deleted) return null;
  if (detail.data) return <span ref={ref}>{formatMoney(detail.data.total, detail.data.settings.currency)}</span>;
  if (detail.isError) return null;
  return <span ref={ref} role="img" aria-label="Tutar yükleniyor" {...stylex.props(styles.bar)} />;
}
