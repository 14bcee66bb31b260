// The side panel after a submission: what was created, a look at the portal's copy, and where to go next.
import * as stylex from "@stylexjs/stylex";
import { Button, sx } from "@korvane/ui";
import { useNavigate } from "@tanstack/react-router";
import { CircleCheck, TriangleAlert } from "lucide-react";
import { useEffect, useRef } from "react";
import { formatLongDate } from "../../invoice/dates.ts";
import type { PdfLanguage } from "../../invoice/reference.ts";
import { PdfRow, panelStyles } from "./summary-panel.tsx";
import { outcomeTitle, type CreatedDraft } from "./submission.ts";

const styles = stylex.create({
  heading: { display: "flex", alignItems: "center", gap: ".5rem", fontSize: "1rem", fontWeight: 600, margin: 0, outline: "none" },
  meta: { color: "var(--muted-foreground)", fontSize: ".875rem", margin: 0 },
  preview: { position: "relative", height: "14rem", overflow: "hidden", borderRadius: ".75rem", border: "1px solid var(--border)" },
  frame: { width: "200%", height: "200%", transform: "scale(.5)", transformOrigin: "0 0", border: 0, pointerEvents: "none", filter: "var(--paper-filter)" },
  open: { position: "absolute", inset: 0, width: "100%", height: "100%", opacity: { default: 0, ":hover": 1, ":focus-visible": 1 } },
  hint: { fontSize: ".8125rem", color: "var(--muted-foreground)", margin: 0 },
});

export function createdMeta(draft: CreatedDraft): string {
  return [draft.number ?? "", formatLongDate(draft.date)].filter((part) => part !== "").join(" · ");
}

export interface CreatedPanelProps {
  draft: CreatedDraft;
  pdfLanguage: PdfLanguage;
  onPdfLanguageChange: (language: PdfLanguage) => void;
  onDownload: () => void;
  onNewInvoice: () => void;
}

export function CreatedPanel({ draft, pdfLanguage, onPdfLanguageChange, onDownload, onNewInvoice }: CreatedPanelProps) {
  const navigate = useNavigate();
  const heading = useRef<HTMLHeadingElement | null>(null);
  useEffect(() => {
    const frame = requestAnimationFrame(() => {
      if (document.activeElement === null || document.activeElement === document.body) heading.current?.focus();
    });
    return () => cancelAnimationFrame(frame);
  }, []);
  const openInvoice = () => void navigate({ to: "/faturalar/$ettn", params: { ettn: draft.uuid } } as never);
  return (
    <section aria-live="polite" {...sx(panelStyles.panel)}>
      <h2 ref={heading} tabIndex={-1} {...sx(styles.heading)}>
        {draft.html !== undefined ? <CircleCheck size={18} aria-hidden="true" /> : <TriangleAlert size={18} aria-hidden="true" />}
        {outcomeTitle(draft)}
      </h2>
      <p {...sx(styles.meta)}>{createdMeta(draft)}</p>
      {draft.html !== undefined ? (
        <div {...sx(styles.preview)}>
          <iframe title="Fatura önizlemesi" sandbox="" srcDoc={draft.html} tabIndex={-1} {...sx(styles.frame)} />
          <Button variant="secondary" style={styles.open} onClick={openInvoice}>
            Faturayı aç
          </Button>
        </div>
      ) : (
        <p {...sx(styles.hint)}>GİB taslağı kaydetti ama geri okunamadı. Faturalar’da kontrol et.</p>
      )}
      <div {...sx(panelStyles.buttons)}>
        {draft.uuid !== "" ? (
          <Button style={panelStyles.full} onClick={openInvoice}>
            Faturaya git
          </Button>
        ) : (
          <Button style={panelStyles.full} onClick={() => void navigate({ to: "/faturalar" } as never)}>
            Faturalara git
          </Button>
        )}
        <Button variant="outline" onClick={onNewInvoice}>
          Yeni fatura
        </Button>
      </div>
      <PdfRow language={pdfLanguage} onLanguageChange={onPdfLanguageChange} onDownload={onDownload} />
      {!draft.signed && <p {...sx(styles.hint)}>Taslak GİB’de onay bekliyor. Faturalar’dan SMS ile onaylayabilirsin.</p>}
    </section>
  );
}
