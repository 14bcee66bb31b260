// The side panel while the invoice is being written: running totals, the PDF row, the warnings and the buttons.
import * as stylex from "@stylexjs/stylex";
import { Button, FieldWarning, formatMoney, formatNumber, Kbd, sx } from "@korvane/ui";
import { Download, Loader2, ShieldCheck } from "lucide-react";
import { roundMoney, invoiceTotals, paymentTotal } from "../../invoice/money.ts";
import type { PdfLanguage } from "../../invoice/reference.ts";
import type { FieldMessages } from "../../invoice/validation.ts";
import type { InvoiceForm } from "../../records/index.ts";
import { FieldMessage } from "../../form/form-field.tsx";
import { shortcutAria, shortcutHint } from "../../native/platform.ts";
import { PDFLanguageChips } from "./recipient-widgets.tsx";
import type { RunningSubmission } from "./submission.ts";

export const panelStyles = stylex.create({
  panel: { display: "flex", flexDirection: "column", gap: "1rem", padding: "1.25rem", borderRadius: "1rem", border: "1px solid var(--border)" },
  heading: { fontSize: "1rem", fontWeight: 600, margin: 0 },
  list: { display: "flex", flexDirection: "column", gap: ".375rem", margin: 0, fontVariantNumeric: "tabular-nums" },
  // Each term and its value are one group of the list; a list holds nothing else, so the line above
  // the total is the group's own border.
  entry: { display: "flex", justifyContent: "space-between", alignItems: "baseline", gap: "1rem" },
  term: { color: "var(--muted-foreground)" },
  value: { margin: 0, textAlign: "end" },
  rule: { borderTop: "1px solid var(--border)", marginTop: ".25rem", paddingTop: ".625rem" },
  total: { fontWeight: 600, fontSize: "1.0625rem" },
  pdfRow: { display: "flex", alignItems: "center", gap: ".5rem", flexWrap: "wrap" },
  pdfLabel: { fontSize: ".8125rem", color: "var(--muted-foreground)" },
  buttons: { display: "flex", flexDirection: "column", gap: ".5rem" },
  full: { width: "100%" },
  keyOnPrimary: { color: "inherit", borderColor: "color-mix(in srgb, currentColor 45%, transparent)" },
  spin: { animationName: "spin", animationDuration: "1s", animationIterationCount: "infinite", animationTimingFunction: "linear" },
});

export interface SummaryRow {
  label: string;
  amount: number;
  currency: string;
  negative?: boolean;
  emphasised?: boolean;
  ruleBefore?: boolean;
}

/** The rows of the summary in order; rows that do not apply are left out. */
export function summaryRows(values: InvoiceForm, rate: number | undefined): SummaryRow[] {
  const currency = values.invoiceSettings.currency;
  const totals = invoiceTotals(values.items);
  const rows: SummaryRow[] = [{ label: "Ara toplam", amount: totals.gross, currency }];
  if (totals.discount > 0) rows.push({ label: "İndirim", amount: totals.discount, currency, negative: true });
  const rates = new Set(values.items.map((item) => item.VATRate));
  const [shared] = rates;
  const vatLabel = rates.size === 1 && typeof shared === "number" && Number.isFinite(shared) ? `KDV (%${formatNumber(shared)})` : "KDV";
  rows.push({ label: vatLabel, amount: totals.vat, currency });
  rows.push({ label: "Genel toplam", amount: totals.total, currency, emphasised: true, ruleBefore: true });
  if (rate !== undefined && rate > 0) {
    rows.push({ label: "TL karşılığı", amount: roundMoney(totals.total * rate), currency: "TRY" });
    if (totals.vat > 0) rows.push({ label: "KDV TL karşılığı", amount: roundMoney(totals.vat * rate), currency: "TRY" });
  }
  const payable = paymentTotal(values, totals.total);
  if (payable !== totals.total) rows.push({ label: "Ödenecek tutar", amount: payable, currency });
  return rows;
}

export function SummaryList({ rows }: { rows: readonly SummaryRow[] }) {
  return (
    <dl {...sx(panelStyles.list)}>
      {rows.map((row) => (
        <SummaryEntry key={row.label} row={row} />
      ))}
    </dl>
  );
}

function SummaryEntry({ row }: { row: SummaryRow }) {
  const text = `${row.negative ? "−" : ""}${formatMoney(row.amount, row.currency)}`;
  return (
    <div {...sx(panelStyles.entry, row.ruleBefore && panelStyles.rule)}>
      <dt {...sx(panelStyles.term, row.emphasised && panelStyles.total)}>{row.label}</dt>
      <dd {...sx(panelStyles.value, row.emphasised && panelStyles.total)}>{text}</dd>
    </div>
  );
}

export function PdfRow({
  language,
  onLanguageChange,
  onDownload,
}: {
  language: PdfLanguage;
  onLanguageChange: (language: PdfLanguage) => void;
  onDownload: () => void;
}) {
  return (
    <div {...sx(panelStyles.pdfRow)}>
      <span id="summary-pdf-label" {...sx(panelStyles.pdfLabel)}>
        PDF
      </span>
      <PDFLanguageChips size="sm" value={language} onChange={onLanguageChange} aria-labelledby="summary-pdf-label" />
      <Button variant="ghost" aria-label="PDF’i indir" onClick={onDownload}>
        <Download size={16} aria-hidden="true" />
        İndir
      </Button>
    </div>
  );
}

export function submitKeyLabels() {
  return {
    draft: shortcutHint("↵"),
    sign: shortcutHint(["⇧", "↵"]),
    draftAria: shortcutAria("↵"),
    signAria: shortcutAria(["⇧", "↵"]),
  };
}

export interface SummaryPanelProps {
  values: InvoiceForm;
  warnings: FieldMessages;
  rate: number | undefined;
  pdfLanguage: PdfLanguage;
  onPdfLanguageChange: (language: PdfLanguage) => void;
  onDownload: () => void;
  running: RunningSubmission | undefined;
  onSubmit: (sign: boolean) => void;
  onClear: () => void;
}

export function SummaryPanel({ values, warnings, rate, pdfLanguage, onPdfLanguageChange, onDownload, running, onSubmit, onClear }: SummaryPanelProps) {
  const keys = submitKeyLabels();
  const texts = [...new Set(Object.values(warnings))];
  const busy = running !== undefined;
  const sending = (
    <>
      <Loader2 size={16} aria-hidden="true" {...sx(panelStyles.spin)} />
      GİB’e gönderiliyor…
    </>
  );
  return (
    <section aria-label="Özet" {...sx(panelStyles.panel)}>
      <h2 {...sx(panelStyles.heading)}>Özet</h2>
      <SummaryList rows={summaryRows(values, rate)} />
      <PdfRow language={pdfLanguage} onLanguageChange={onPdfLanguageChange} onDownload={onDownload} />
      {texts.map((text) => (
        <FieldWarning key={text}>
          <FieldMessage>{text}</FieldMessage>
        </FieldWarning>
      ))}
      <div {...sx(panelStyles.buttons)}>
        <Button
          style={panelStyles.full}
          disabled={busy}
          focusableWhenDisabled
          aria-keyshortcuts={keys.draftAria}
          onClick={() => onSubmit(false)}
        >
          {busy && !running.sign ? sending : (
            <>
              Taslak oluştur <Kbd style={panelStyles.keyOnPrimary}>{keys.draft}</Kbd>
            </>
          )}
        </Button>
        <Button
          variant="outline"
          style={panelStyles.full}
          disabled={busy}
          focusableWhenDisabled
          aria-keyshortcuts={keys.signAria}
          onClick={() => onSubmit(true)}
        >
          {busy && running.sign ? sending : (
            <>
              <ShieldCheck size={16} aria-hidden="true" />
              Oluştur ve onayla <Kbd>{keys.sign}</Kbd>
            </>
          )}
        </Button>
        <Button variant="ghost" disabled={busy} focusableWhenDisabled onClick={onClear}>
          Temizle
        </Button>
      </div>
    </section>
  );
}
