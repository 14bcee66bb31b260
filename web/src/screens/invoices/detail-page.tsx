// One portal invoice beside the list: the portal's rendering, its header and the actions its
// status allows.
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
  Badge,
  Button,
  EmptyState,
  formatMoney,
  toast,
} from "@korvane/ui";
import { spacingTokens, typographyTokens } from "@korvane/ui/tokens.stylex.ts";
import * as stylex from "@stylexjs/stylex";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { useEffect, useState } from "react";
import { fromPortalDetail } from "../../invoice/invoice-shapes";
import { customerPdfLanguage, findSavedCustomer } from "../../invoice/customers";
import { invoiceStatus, rowText } from "../../invoice/invoice-list";
import type { PdfLanguage } from "../../invoice/reference";
import type { Customer } from "../../records";
import { toastGibError } from "../../portal/catalog";
import { DEFAULT_CANCEL_REASON, type PortalInvoiceRow } from "../../portal/commands";
import { cancelInvoice, downloadInvoice } from "../../portal/framework-client";
import {
  GibRunner,
  cachedInvoiceRows,
  fetchQueryInForeground,
  invoiceDetailQuery,
  invoiceHtmlQuery,
  invoicesQuery,
  useGibAccount,
} from "../../portal/runner";
import {
  downloadEarsivDocument,
  downloadOwnPDF,
  invoiceDownloadContext,
  showProgressToast,
  showSavedToast,
  type EarsivKind,
  type InvoiceDownloadContext,
} from "../../invoice-files";
import { GibErrorState, useRequireCredentials } from "../../guard";
import { useStore } from "../../store";
import { DownloadMenu } from "./download-menu";
import { isDialogOpen } from "./keys";
import { InvoicePreview, InvoiceViewer, PreviewBar, usePaneZoom } from "./preview";
import { rowSubtitle, rowTitle } from "./row-text";
import { useSMSSigning } from "./sms-signing";

const styles = stylex.create({
  pane: { display: "flex", flexDirection: "column", height: "100%", minHeight: 0 },
  header: {
    display: "flex",
    flexWrap: "wrap",
    alignItems: "flex-start",
    justifyContent: "space-between",
    gap: spacingTokens.space3,
    padding: spacingTokens.space4,
    borderBottom: "1px solid var(--border)",
  },
  // The title gives way to the actions, so that they stay beside it for a draft and a signed invoice
  // alike and go under it only when the pane is too narrow for both.
  titleBlock: { flex: "1 1 14rem", minWidth: 0 },
  heading: { fontSize: typographyTokens.textMd, fontWeight: typographyTokens.weightMedium, margin: 0 },
  meta: { display: "flex", flexWrap: "wrap", alignItems: "center", gap: spacingTokens.space2, fontSize: typographyTokens.textXs, color: "var(--muted-foreground)", margin: 0 },
  actions: { display: "flex", flexWrap: "wrap", gap: spacingTokens.space2 },
  centre: { display: "flex", flex: 1, alignItems: "center", justifyContent: "center" },
});

function Spinner() {
  return (
    <div role="status" aria-label="Yükleniyor" {...stylex.props(styles.centre)}>
      <span aria-hidden="true">…</span>
    </div>
  );
}

export function InvoiceDetailPage({ ettn }: { ettn: string }) {
  const store = useStore();
  const account = useGibAccount(store);
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const list = useQuery({ ...invoicesQuery(account, store.invoiceDateRange), enabled: store.hasCredentials });
  const row =
    list.data?.find((candidate) => rowText(candidate.ettn) === ettn) ??
    cachedInvoiceRows(queryClient, account).find((candidate) => rowText(candidate.ettn) === ettn);
  if (row && rowText(row.ettn) !== "") return <InvoiceDetail key={ettn} row={row} />;
  if (list.isPending && list.fetchStatus === "fetching") return <Spinner />;
  return (
    <EmptyState
      title="Fatura bulunamadı"
      action={<Button onClick={() => void navigate({ to: "/faturalar" } as never)}>Faturalara dön</Button>}
    >
      Bu fatura seçili tarih aralığında yok. Tarih aralığını değiştirip yeniden aç.
    </EmptyState>
  );
}

/** The saved customer's PDF language, else English for a recipient abroad and Turkish otherwise. */
export function ownPdfLanguage(saved: readonly Customer[], row: PortalInvoiceRow, recipientCountry: string): PdfLanguage {
  const taxId = rowText(row.aliciVknTckn);
  const customer = findSavedCustomer(saved, taxId, rowText(row.aliciUnvanAdSoyad));
  return customerPdfLanguage(customer ?? { country: recipientCountry, taxIDOrTRID: taxId });
}

export function deleteDraftText(row: PortalInvoiceRow): string {
  const number = rowText(row.belgeNumarasi);
  return `${number ? `${number} numaralı taslak GİB’den silinir.` : "Bu taslak GİB’den silinir."} Bu işlem geri alınamaz.`;
}

export function InvoiceDetail({ row }: { row: PortalInvoiceRow }) {
  const store = useStore();
  const account = useGibAccount(store);
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const requireCredentials = useRequireCredentials();
  const signing = useSMSSigning();
  const zoom = usePaneZoom();
  const [busy, setBusy] = useState<"delete" | "pdf" | "earsiv" | null>(null);
  const [confirmDelete, setConfirmDelete] = useState(false);
  const [viewerOpen, setViewerOpen] = useState(false);

  const ettn = rowText(row.ettn);
  const onay = rowText(row.onayDurumu);
  const status = invoiceStatus(row);
  const deleted = status.filter === "silindi";
  const html = useQuery({ ...invoiceHtmlQuery(account, ettn, onay), enabled: !deleted });
  const detail = useQuery({ ...invoiceDetailQuery(account, ettn, true), enabled: !deleted, select: fromPortalDetail });
  const disabled = busy !== null || signing.sending;
  const openSettings = () => void navigate({ to: "/ayarlar" } as never);
  const markListStale = () => void queryClient.invalidateQueries({ queryKey: ["invoices", account.key] });

  const htmlText = html.data;
  useEffect(() => {
    if (htmlText === undefined) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== " " || event.ctrlKey || event.metaKey || event.altKey || event.shiftKey || event.isComposing) return;
      if (event.defaultPrevented || isDialogOpen()) return;
      const focus = document.activeElement;
      const onPage = !focus || focus === document.body || focus.closest('[data-slot="searchable-list"], [role="listbox"]') !== null;
      if (!onPage) return;
      event.preventDefault();
      setViewerOpen(true);
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, [htmlText]);

  const title = rowTitle(row);
  const total = detail.data ? formatMoney(detail.data.total, detail.data.settings.currency) : undefined;
  const fileContext = (): InvoiceDownloadContext =>
    invoiceDownloadContext({
      company: store.companyInfo,
      entityName: store.activeEntity.name,
      invoice: row,
      readHTML: () => queryClient.fetchQuery(invoiceHtmlQuery(account, ettn, onay)),
    });

  const pdfLanguage = ownPdfLanguage(store.savedRecipients, row, detail.data?.recipient.country ?? "");

  const downloadOwn = async (language: PdfLanguage) => {
    if (!requireCredentials()) return;
    const id = `pdf-${ettn}`;
    setBusy("pdf");
    showProgressToast("PDF hazırlanıyor…", id);
    try {
      const invoice = fromPortalDetail(await fetchQueryInForeground(queryClient, invoiceDetailQuery(account, ettn)));
      showSavedToast(id, "PDF kaydedildi", await downloadOwnPDF(fileContext(), invoice, language));
    } catch (error) {
      toast.dismiss(id);
      toastGibError(error, { openSettings });
    } finally {
      setBusy(null);
    }
  };

  const downloadEarsiv = async (kind: EarsivKind) => {
    if (!requireCredentials()) return;
    const id = `earsiv-${ettn}`;
    setBusy("earsiv");
    showProgressToast(kind === "pdf" ? "e-Arşiv PDF hazırlanıyor…" : "GİB’den alınıyor…", id);
    try {
      const file = await downloadEarsivDocument(fileContext(), kind, () =>
        GibRunner.run(account, (session, signal) => downloadInvoice(session, ettn, onay, signal ? { signal } : {})),
      );
      showSavedToast(id, "e-Arşiv faturası kaydedildi", file);
    } catch (error) {
      toast.dismiss(id);
      toastGibError(error, { openSettings });
    } finally {
      setBusy(null);
    }
  };

  const signDraft = async () => {
    if (!requireCredentials()) return;
    const result = await signing.sign(async () => ({ ettns: [ettn], value: undefined }));
    if (result?.signed) {
      toast.success("Fatura onaylandı");
      markListStale();
    }
  };

  const deleteDraft = async () => {
    setConfirmDelete(false);
    setBusy("delete");
    try {
      await GibRunner.run(account, (session) => cancelInvoice(session, DEFAULT_CANCEL_REASON, row));
      toast.success("Taslak silindi");
      markListStale();
    } catch (error) {
      toastGibError(error, { openSettings });
    } finally {
      setBusy(null);
    }
  };

  const downloadMenu =
    status.filter === "onaylandi" || status.filter === "iptal" ? (
      <DownloadMenu
        korvane={status.filter === "onaylandi" ? pdfLanguage : undefined}
        disabled={disabled}
        onOwnPdf={(language) => void downloadOwn(language)}
        onEarsiv={(kind) => void downloadEarsiv(kind)}
      />
    ) : undefined;

  let preview;
  if (deleted) {
    preview = <EmptyState title="Bu taslak silinmiş">GİB silinen taslakların önizlemesini göstermez.</EmptyState>;
  } else if (htmlText !== undefined) {
    preview = (
      <InvoicePreview
        html={htmlText}
        zoom={zoom}
        onOpen={() => setViewerOpen(true)}
        bar={<PreviewBar zoom={zoom} onOpen={() => setViewerOpen(true)} />}
      />
    );
  } else if (html.isError) {
    preview = <GibErrorState error={html.error} title="Önizleme alınamadı" onRetry={() => void html.refetch()} />;
  } else {
    preview = <Spinner />;
  }

  return (
    <div {...stylex.props(styles.pane)}>
      <header {...stylex.props(styles.header)}>
        <div {...stylex.props(styles.titleBlock)}>
          <h2 {...stylex.props(styles.heading)}>{title}</h2>
          <p {...stylex.props(styles.meta)}>
            <span>{rowSubtitle(row, total)}</span>
            <Badge variant={status.variant}>{status.label}</Badge>
          </p>
        </div>
        <div {...stylex.props(styles.actions)}>
          {status.filter === "onaylanmadi" && (
            <Button disabled={disabled} onClick={() => void signDraft()}>
              {signing.sending ? "SMS gönderiliyor…" : "SMS ile onayla"}
            </Button>
          )}
          {downloadMenu}
          <Button
            variant="outline"
            disabled={disabled}
            onClick={() => void navigate({ to: "/yeni", search: { kaynak: ettn } } as never)}
          >
            Tekrar kes
          </Button>
          {status.filter === "onaylanmadi" && (
            <Button
              variant="destructive"
              disabled={disabled}
              onClick={() => {
                if (requireCredentials()) setConfirmDelete(true);
              }}
            >
              Sil
            </Button>
          )}
        </div>
      </header>
      {preview}
      {htmlText !== undefined && (
        <InvoiceViewer
          open={viewerOpen}
          onOpenChange={setViewerOpen}
          html={htmlText}
          title={[title, rowText(row.belgeNumarasi)].filter((part) => part !== "").join(" · ")}
          downloadMenu={downloadMenu}
        />
      )}
      <AlertDialog open={confirmDelete} onOpenChange={setConfirmDelete}>
        <AlertDialogContent>
          <AlertDialogHeader>
            <AlertDialogTitle>Taslak silinsin mi?</AlertDialogTitle>
            <AlertDialogDescription>{deleteDraftText(row)}</AlertDialogDescription>
          </AlertDialogHeader>
          <AlertDialogFooter>
            <AlertDialogCancel>Vazgeç</AlertDialogCancel>
            <AlertDialogAction variant="destructive" onClick={() => void deleteDraft()}>
              Sil
            </AlertDialogAction>
          </AlertDialogFooter>
        </AlertDialogContent>
      </AlertDialog>
      {signing.dialog}
    </div>
  );
}
