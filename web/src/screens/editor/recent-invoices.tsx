// The start view: the newest invoices of this and last month, each one press away from being issued again,
// and a blank invoice. A company without invoices goes straight to the editor.
import * as stylex from "@stylexjs/stylex";
import { Button, Kbd, sx } from "@korvane/ui";
import { useQueries, useQueryClient } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { RotateCcw } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { UNNAMED_CUSTOMER_TEXT } from "../../invoice/customers.ts";
import { formatLongDate } from "../../invoice/dates.ts";
import { periodRange, recentInvoiceRows, rowText } from "../../invoice/invoice-list.ts";
import { CloseSessionButton } from "../../guard/index.ts";
import { describeGibError } from "../../portal/catalog.ts";
import type { PortalInvoiceRow } from "../../portal/commands.ts";
import { cachedInvoiceRows, invoicesQuery, useGibAccount } from "../../portal/runner.ts";
import { AccountInvoiceAmount } from "../invoices/invoice-amount.tsx";
import { useEditorStore } from "./ports.ts";

const styles = stylex.create({
  // Centred in the column at its full width up to 40rem: left to its content's width, the rows' one-line
  // names would widen it past a narrow window.
  view: { display: "flex", flexDirection: "column", gap: "1.25rem", width: "100%", maxWidth: "40rem", boxSizing: "border-box", margin: "0 auto", padding: "2rem 1.5rem" },
  heading: { fontSize: "1.125rem", fontWeight: 600, margin: 0 },
  text: { color: "var(--muted-foreground)", margin: 0, fontSize: ".875rem" },
  list: { listStyle: "none", margin: 0, padding: 0, display: "flex", flexDirection: "column", gap: ".5rem" },
  row: { width: "100%", justifyContent: "space-between", gap: "1rem", height: "auto", paddingBlock: ".75rem", textAlign: "start" },
  // The button sets one line of text; the two lines of a row need room between them, and a long name
  // is cut before it reaches the amount and "Tekrar kes".
  lines: { display: "flex", flexDirection: "column", gap: ".25rem", flex: 1, minWidth: 0, lineHeight: 1.35 },
  name: { fontWeight: 500, overflow: "hidden", textOverflow: "ellipsis" },
  meta: { fontSize: ".8125rem", color: "var(--muted-foreground)", overflow: "hidden", textOverflow: "ellipsis" },
  side: { display: "flex", alignItems: "center", gap: ".75rem", flexShrink: 0 },
  amount: { fontVariantNumeric: "tabular-nums" },
  placeholder: { height: "3.5rem", borderRadius: ".75rem", backgroundColor: "var(--muted)" },
  hint: { display: "flex", alignItems: "center", gap: ".375rem", fontSize: ".75rem", color: "var(--muted-foreground)" },
  error: { display: "flex", flexDirection: "column", gap: ".5rem" },
});

export const RECENT_LIMIT = 5;

function rowName(row: PortalInvoiceRow): string {
  return rowText(row.aliciUnvanAdSoyad) || UNNAMED_CUSTOMER_TEXT;
}

function rowMeta(row: PortalInvoiceRow): string {
  return [rowText(row.belgeNumarasi), formatLongDate(rowText(row.belgeTarihi))].filter((part) => part !== "").join(" · ");
}

/** Whether a key event belongs to a control that takes typing, so the start view leaves it alone. */
export function typingTarget(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  if (target.closest("input, textarea, select, [contenteditable='true'], [role='dialog'], [role='alertdialog']")) return true;
  return false;
}

/** Where arrow keys move the focus: with none focused, down to the first and up to the last; else one step. */
export function arrowTarget(current: number, count: number, down: boolean): number {
  if (current < 0) return down ? 0 : count - 1;
  return Math.max(0, Math.min(count - 1, current + (down ? 1 : -1)));
}

export function RecentInvoices() {
  const store = useEditorStore();
  const account = useGibAccount(store);
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const [now] = useState(() => new Date());
  const queries = useQueries({
    queries: [invoicesQuery(account, periodRange("bu-ay", now)), invoicesQuery(account, periodRange("gecen-ay", now))],
  });
  const rows = recentInvoiceRows(
    [...queries.flatMap((query) => query.data ?? []), ...cachedInvoiceRows(queryClient, account)],
    RECENT_LIMIT,
  );
  const pending = queries.some((query) => query.isPending || query.isFetching);
  const error = queries.find((query) => query.isError)?.error;
  const buttons = useRef<(HTMLButtonElement | null)[]>([]);

  const startBlank = store.startBlankInvoice;
  useEffect(() => {
    if (!pending && !error && rows.length === 0) startBlank();
  }, [pending, error, rows.length, startBlank]);

  const reissue = (row: PortalInvoiceRow) => void navigate({ to: "/yeni", search: { kaynak: rowText(row.ettn) } } as never);
  const rowsRef = useRef(rows);
  rowsRef.current = rows;

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.altKey || event.ctrlKey || event.metaKey || event.isComposing || event.defaultPrevented) return;
      if (typingTarget(event.target)) return;
      const list = rowsRef.current;
      if (/^[1-9]$/u.test(event.key)) {
        const row = list[Number(event.key) - 1];
        if (row) {
          event.preventDefault();
          reissue(row);
        }
        return;
      }
      if (event.key !== "ArrowDown" && event.key !== "ArrowUp") return;
      if (list.length === 0) return;
      event.preventDefault();
      const current = buttons.current.findIndex((button) => button === document.activeElement);
      buttons.current[arrowTarget(current, list.length, event.key === "ArrowDown")]?.focus();
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    // The first row is where Enter lands: its ring shows even though no key put the focus there.
    if (rows.length > 0 && (document.activeElement === null || document.activeElement === document.body))
      buttons.current[0]?.focus({ focusVisible: true });
  }, [rows.length]);

  const refetch = () => queries.forEach((query) => void query.refetch());
  const described = error ? describeGibError(error) : undefined;

  return (
    <div {...sx(styles.view)}>
      <h2 {...sx(styles.heading)}>Geçen faturadan başla</h2>
      <p {...sx(styles.text)}>Seçtiğin faturanın müşterisi, hizmetleri ve notu forma gelir. Tarih bugün olur.</p>
      {described ? (
        <div role="alert" {...sx(styles.error)}>
          <p {...sx(styles.text)}>
            {`Son faturalar alınamadı. ${described.text}`}
            {described.detail ? ` ${described.detail}` : ""}
          </p>
          <div {...sx(styles.side)}>
            {described.action === "close-session" && <CloseSessionButton error={error} onRetry={refetch} />}
            {described.action === "settings" && (
              <Button variant="link" onClick={() => void navigate({ to: "/ayarlar" } as never)}>
                Ayarlar’a git
              </Button>
            )}
            <Button variant="outline" onClick={refetch}>
              Tekrar dene
            </Button>
          </div>
        </div>
      ) : rows.length === 0 && pending ? (
        <ul aria-label="Son faturalar yükleniyor" {...sx(styles.list)}>
          {[0, 1, 2].map((index) => (
            <li key={index} {...sx(styles.placeholder)} />
          ))}
        </ul>
      ) : (
        <ul aria-label="Son faturalar" {...sx(styles.list)}>
          {rows.map((row, index) => {
            const name = rowName(row);
            const meta = rowMeta(row);
            return (
              <li key={rowText(row.ettn)}>
                <Button
                  ref={(element: HTMLButtonElement | null) => {
                    buttons.current[index] = element;
                  }}
                  variant="outline"
                  style={styles.row}
                  // Named by what it shows, in the order shown (name, number and date, amount, "Tekrar kes"),
                  // so that the name holds every visible word, the amount among them.
                  aria-keyshortcuts={String(index + 1)}
                  onClick={() => reissue(row)}
                >
                  <span {...sx(styles.lines)}>
                    <span {...sx(styles.name)}>{name}</span>
                    <span {...sx(styles.meta)}>{meta}</span>
                  </span>
                  <span {...sx(styles.side)}>
                    <span {...sx(styles.amount)}>
                      <AccountInvoiceAmount row={row} account={account} />
                    </span>
                    <span {...sx(styles.hint)}>
                      <RotateCcw size={14} aria-hidden="true" />
                      Tekrar kes
                    </span>
                    <Kbd>{String(index + 1)}</Kbd>
                  </span>
                </Button>
              </li>
            );
          })}
        </ul>
      )}
      {rows.length > 0 && (
        <div {...sx(styles.hint)} aria-hidden="true">
          <Kbd>↑</Kbd>
          <Kbd>↓</Kbd> seç, <Kbd>↵</Kbd> ya da <Kbd>1</Kbd>
          {rows.length > 1 && (
            <>
              -<Kbd>{String(rows.length)}</Kbd>
            </>
          )}{" "}
          tekrar kes
        </div>
      )}
      <div>
        <Button variant="ghost" onClick={startBlank}>
          Boş fatura
        </Button>
        <p {...sx(styles.text)}>Yeni bir müşteri ya da farklı bir fatura için</p>
      </div>
    </div>
  );
}
