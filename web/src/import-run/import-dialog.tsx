// The import dialog: start a scan, follow it, retry it, and choose which customers and services to
// keep. The run itself lives in the registry; the dialog only shows it and acts on it.
import { QueryClientContext } from "@tanstack/react-query";
import {
  Button,
  ChoiceChips,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  EmptyState,
  Progress,
  formatNumber,
  sx,
  toast,
} from "@korvane/ui";
import * as stylex from "@stylexjs/stylex";
import { useContext, useId, useMemo, useState, type ReactNode } from "react";
import { applyImportSelection, collectImportCandidates, type ImportCandidates } from "../import/candidates";
import { DEFAULT_IMPORT_PERIOD, IMPORT_PERIODS, type ImportPeriod } from "../import/scan";
import { countryLabel, formatPriceWithCurrency, sameNameTurkish, taxIdKind, unitLabel } from "../invoice";
import { describeGibError } from "../portal/catalog";
import { portalClient } from "../portal/framework-client";
import { GibRunner } from "../portal/runner";
import type { Entity } from "../records";
import { getInvoiceDueDate, getStore, notStoredText, useStore, type StoreApi } from "../store";
import { CandidateList, type CandidateRow } from "./candidate-list";
import { importAccountApi } from "./portal-calls";
import { importRuns, type ImportRun } from "./registry";
import { useImportRun } from "./use-import-run";
import { IMPORT_TITLE, importPeriodHint, importProgressLabel, importProgressValue, negativeLinesNote } from "./texts";

const styles = stylex.create({
  body: { display: "flex", flexDirection: "column", gap: "1rem", minHeight: 0, overflowY: "auto" },
  text: { margin: 0, fontSize: ".875rem", lineHeight: 1.5, color: "var(--muted-foreground)" },
  label: { fontSize: ".875rem", fontWeight: 500 },
  hint: { margin: 0, fontSize: ".8125rem", color: "var(--muted-foreground)" },
  error: { display: "flex", flexDirection: "column", gap: ".5rem", alignItems: "flex-start" },
  errorTitle: { margin: 0, fontSize: ".9375rem", fontWeight: 500 },
});

/** The portal calls of a scan for one company, its password read from the store when needed. */
export function useImportApiFor() {
  const queryCache = useContext(QueryClientContext);
  return (company: Pick<Entity, "id" | "creds">) =>
    importAccountApi(
      { runner: GibRunner, client: portalClient, ...(queryCache ? { queryCache } : {}) },
      { key: company.creds.username, credentials: () => getStore().getCredentials(company.id) },
    );
}

export const otherCompanyNote = (run: ImportRun, store: Pick<StoreApi, "activeEntityId" | "entities">): string => {
  if (run.companyId === store.activeEntityId) return "";
  const company = store.entities.find((e) => e.id === run.companyId);
  return company ? ` Bu tarama ${company.name} için.` : "";
};

/**
 * Adds the chosen candidates to the company's newest records; the counts are what was really added.
 * When the records cannot be stored nothing is added, and `notStored` says why.
 */
export function addChosenRecords(
  store: Pick<StoreApi, "saveEntity" | "newId">,
  companyId: string,
  chosen: ImportCandidates,
): { customers: number; services: number; notStored?: string } {
  const added = { customers: 0, services: 0 };
  const failure = store.saveEntity(companyId, (entity) => {
    // A service saved since the dialog listed the candidates (an invoice issued meanwhile) is not
    // added a second time.
    const services = chosen.services.filter((c) => !entity.savedItems.some((s) => sameNameTurkish(s.name, c.service.name)));
    const next = applyImportSelection({ customers: entity.savedRecipients, services: entity.savedItems }, { ...chosen, services }, {
      newId: store.newId,
      dueDateOf: (ettn) => getInvoiceDueDate(ettn),
    });
    added.customers = next.customers.length - entity.savedRecipients.length;
    added.services = next.services.length - entity.savedItems.length;
    return { ...entity, savedRecipients: next.customers, savedItems: next.services };
  });
  return failure ? { customers: 0, services: 0, notStored: notStoredText(failure.error, failure.entities) } : added;
}

function customerRows(candidates: ImportCandidates): CandidateRow[] {
  return candidates.customers.map((c) => {
    const kind = taxIdKind(c.taxID);
    const secondLine =
      kind === "foreign"
        ? `Yurt dışı · ${countryLabel(c.latest.detail.recipient.country)}`
        : kind === "vkn"
          ? `VKN ${c.taxID}`
          : `TCKN ${c.taxID}`;
    return { key: c.key, title: c.name, secondLine, trailing: `${formatNumber(c.invoiceCount)} fatura`, disabled: c.existing };
  });
}

function serviceRows(candidates: ImportCandidates): CandidateRow[] {
  return candidates.services.map((c) => ({
    key: c.key,
    title: c.service.name,
    secondLine: `${unitLabel(c.service.unitType) ?? c.service.unitType} · KDV %${c.service.VATRate}`,
    trailing: formatPriceWithCurrency(c.service.unitPrice, c.service.currency),
    disabled: c.existing,
  }));
}

interface Selection {
  runId: string;
  customers: Set<string>;
  services: Set<string>;
}

export interface ImportDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** Opened by itself after a first login: the dismiss buttons read "Atla". */
  onboarding?: boolean;
}

export function ImportDialog({ open, onOpenChange, onboarding = false }: ImportDialogProps) {
  return (
    <Dialog open={open} onOpenChange={(next) => onOpenChange(next)}>
      <DialogContent size="lg">
        <ImportDialogBody onClose={() => onOpenChange(false)} onboarding={onboarding} />
      </DialogContent>
    </Dialog>
  );
}

function ImportDialogBody({ onClose, onboarding }: { onClose: () => void; onboarding: boolean }) {
  const store = useStore();
  const run = useImportRun();
  const apiFor = useImportApiFor();
  const [period, setPeriod] = useState<ImportPeriod>(DEFAULT_IMPORT_PERIOD);
  const [result, setResult] = useState<{ customers: number; services: number } | null>(null);
  const [selection, setSelection] = useState<Selection | null>(null);
  const dismiss = onboarding ? "Atla" : "Vazgeç";
  const periodLabelId = useId();
  const periodHintId = useId();
  const runCompany = run ? store.entities.find((e) => e.id === run.companyId) : undefined;

  const candidates = useMemo(
    () =>
      run?.status === "ready" && runCompany
        ? collectImportCandidates(run.invoices ?? [], runCompany.savedRecipients, runCompany.savedItems)
        : null,
    [run, runCompany],
  );

  const frame = (title: string, text: ReactNode, body: ReactNode, footer: ReactNode) => (
    <>
      <DialogHeader>
        <DialogTitle>{title}</DialogTitle>
        {text !== null && <DialogDescription>{text}</DialogDescription>}
      </DialogHeader>
      <div {...sx(styles.body)}>{body}</div>
      <DialogFooter>{footer}</DialogFooter>
    </>
  );

  if (result) {
    return frame(
      "Kayıtlar eklendi",
      `${formatNumber(result.customers)} müşteri ve ${formatNumber(result.services)} hizmet eklendi. Yeni fatura keserken bunları seçebilirsin.`,
      null,
      <Button onClick={onClose}>Tamam</Button>,
    );
  }

  if (!run || !runCompany) {
    return frame(
      IMPORT_TITLE,
      "Korvane GİB’deki onaylı faturalarını tarar. Hangi müşteri ve hizmetlerin kaydedileceğini sen seçersin, kayıtlı olanlar değişmez.",
      <div>
        <div id={periodLabelId} {...sx(styles.label)}>
          Dönem
        </div>
        <ChoiceChips
          aria-labelledby={periodLabelId}
          aria-describedby={periodHintId}
          options={IMPORT_PERIODS.map((p) => ({ value: p.value, label: p.label }))}
          value={period}
          onValueChange={(value) => value && setPeriod(value)}
        />
        <p id={periodHintId} {...sx(styles.hint)}>
          {importPeriodHint(period)}
        </p>
      </div>,
      <>
        <Button variant="outline" onClick={onClose}>
          {dismiss}
        </Button>
        <Button
          onClick={() => {
            setResult(null);
            importRuns.start(store.activeEntity.id, period, apiFor(store.activeEntity));
          }}
        >
          Faturaları tara
        </Button>
      </>,
    );
  }

  const note = otherCompanyNote(run, store);
  const cancelAndClose = (
    <Button
      variant="outline"
      onClick={() => {
        importRuns.cancel(run.id);
        onClose();
      }}
    >
      {dismiss}
    </Button>
  );

  if (run.status === "scanning") {
    const { label, valueText } = importProgressLabel(run.progress);
    const { value, max } = importProgressValue(run.progress);
    return frame(
      IMPORT_TITLE,
      "GİB’i yormamak için faturalar sırayla alınıyor. Pencereyi kapatabilirsin, tarama arka planda sürer ve bitince sağ altta haber verir." +
        note,
      <Progress value={value} max={max} label={label} {...(valueText ? { valueText } : {})} />,
      <>
        <Button variant="outline" onClick={() => importRuns.cancel(run.id)}>
          Durdur
        </Button>
        <Button onClick={onClose}>Kapat</Button>
      </>,
    );
  }

  if (run.status === "failed") {
    const description = describeGibError(run.error);
    return frame(
      IMPORT_TITLE,
      note === "" ? null : note.trim(),
      <div role="alert" {...sx(styles.error)}>
        <p {...sx(styles.errorTitle)}>Faturalar alınamadı</p>
        <p {...sx(styles.text)}>
          {description.text}
          {description.detail ? ` ${description.detail}` : ""}
        </p>
        <Button variant="outline" onClick={() => importRuns.retry(apiFor(runCompany))}>
          Tekrar dene
        </Button>
      </div>,
      cancelAndClose,
    );
  }

  const ready = candidates ?? { customers: [], services: [] };
  const chosen =
    selection?.runId === run.id
      ? selection
      : {
          runId: run.id,
          customers: new Set(ready.customers.filter((c) => !c.existing).map((c) => c.key)),
          services: new Set(ready.services.filter((c) => !c.existing).map((c) => c.key)),
        };
  const picked: ImportCandidates = {
    customers: ready.customers.filter((c) => !c.existing && chosen.customers.has(c.key)),
    services: ready.services.filter((c) => !c.existing && chosen.services.has(c.key)),
  };
  const count = picked.customers.length + picked.services.length;

  return frame(
    "Kaydedilecekleri seç",
    "Müşteriler son faturalarındaki bilgilerle, hizmetler son fiyatlarıyla kaydedilir." + negativeLinesNote(ready.negativeLines) + note,
    ready.customers.length === 0 ? (
      <EmptyState
        title="Onaylı fatura yok"
        action={
          <Button variant="outline" onClick={() => importRuns.cancel(run.id)}>
            Başka dönem seç
          </Button>
        }
      >
        Bu dönemde GİB’de onaylı faturan bulunmuyor.
      </EmptyState>
    ) : (
      <>
        <CandidateList
          title="Müşteriler"
          rows={customerRows(ready)}
          chosen={chosen.customers}
          onChange={(customers) => setSelection({ ...chosen, customers })}
        />
        <CandidateList
          title="Hizmetler"
          rows={serviceRows(ready)}
          chosen={chosen.services}
          onChange={(services) => setSelection({ ...chosen, services })}
        />
      </>
    ),
    <>
      {cancelAndClose}
      <Button
        disabled={count === 0}
        focusableWhenDisabled
        onClick={() => {
          const added = addChosenRecords(store, run.companyId, picked);
          if (added.notStored !== undefined) {
            toast.error(added.notStored);
            return;
          }
          setResult(added);
          importRuns.cancel(run.id);
        }}
      >
        Seçilenleri ekle ({formatNumber(count)})
      </Button>
    </>,
  );
}
