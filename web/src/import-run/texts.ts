// The texts the dialog, the toast and the agent tools show of an import run.
import { formatNumber } from "@korvane/ui";
import { importPeriodRange, importWeekRanges, type ImportProgress } from "../import/scan";

export const IMPORT_TITLE = "Eski faturalarından müşteri ve hizmetlerini al";
export const IMPORT_TOAST_ID = "gib-import-run";

export function importPeriodHint(period: string, today: Date = new Date()): string {
  const weeks = importWeekRanges(importPeriodRange(period, today)).length;
  const extra = period === "2-yil" ? " 2 yıl birkaç dakika sürer." : "";
  return `GİB her seferinde bir haftayı gösterir: ${formatNumber(weeks)} hafta sırayla taranır, sonra her onaylı fatura ayrıca okunur.${extra} Taslaklar, iptal edilen ve silinen belgeler alınmaz.`;
}

export function importProgressLabel(progress: ImportProgress | null): { label: string; valueText?: string } {
  if (!progress) return { label: "GİB’e bağlanılıyor…" };
  const unit = progress.phase === "weeks" ? "hafta" : "fatura";
  const valueText = `${formatNumber(progress.done)}/${formatNumber(progress.total)} ${unit}`;
  if (progress.wait)
    return {
      label: `GİB yoğun, ${formatNumber(progress.wait.seconds)} saniye sonra tekrar denenecek (${formatNumber(progress.wait.attempt)}/3)`,
      valueText,
    };
  return { label: progress.phase === "weeks" ? "Faturalar taranıyor…" : "Fatura ayrıntıları alınıyor…", valueText };
}

/** The progress bar's value and maximum; none before the first report (indeterminate). */
export function importProgressValue(progress: ImportProgress | null): { value: number | null; max: number } {
  if (!progress) return { value: null, max: 1 };
  return { value: progress.done, max: progress.total === 0 ? 1 : progress.total };
}

/** Why some lines of the scanned invoices are not among the services offered; empty when none are left out. */
export function negativeLinesNote(count: number | undefined): string {
  if (!count) return "";
  return ` Eksi miktar, fiyat ya da oran taşıyan ${formatNumber(count)} satır hizmet olarak önerilmedi.`;
}
