// Renders the import dialog around the window layout, opens it on request or once per company after
// its first portal login, and keeps a toast of the run while the dialog is closed.
import { toast, Progress } from "@korvane/ui";
import { Suspense, createContext, lazy, useCallback, useContext, useEffect, useRef, useState, type ReactNode } from "react";
import { gibErrorText } from "../portal/catalog";
import { onGibIdentity } from "../portal/runner";
import { getStore, useStore } from "../store";
import { importRuns } from "./registry";
import { IMPORT_TOAST_ID, importProgressLabel, importProgressValue } from "./texts";
import { useImportRun } from "./use-import-run";

// The dialog and its candidate lists are fetched when it first opens, not with the first screen.
const ImportDialog = lazy(() => import("./import-dialog").then((module) => ({ default: module.ImportDialog })));

const ImportContext = createContext<(() => void) | null>(null);

export function useImportFromGIB(): () => void {
  const openImport = useContext(ImportContext);
  if (!openImport) throw new Error("useImportFromGIB must be used within ImportFromGIBProvider");
  return openImport;
}

export interface ImportFromGIBProviderProps {
  children?: ReactNode;
  /**
   * True when the active company has portal credentials; otherwise it has already told the user.
   * The credentials guard supplies it.
   */
  requireCredentials?: () => boolean;
  /** The route shown now; the offer waits while the editor is open. */
  currentPath?: () => string;
  /** Tells of every portal login with its user code; the application's session manager by default. */
  onLogin?: (listener: (username: string) => void) => () => void;
}

const defaultRequireCredentials = () => {
  if (getStore().hasCredentials) return true;
  toast.error("Önce kullanıcı kodunu ve şifreni gir");
  return false;
};

const defaultPath = () => window.location.hash.replace(/^#/u, "") || window.location.pathname;

const dialogIsOpen = () => document.querySelector('[role="dialog"], [role="alertdialog"]') !== null;

export function ImportFromGIBProvider({
  children,
  requireCredentials = defaultRequireCredentials,
  currentPath = defaultPath,
  onLogin = onGibIdentity,
}: ImportFromGIBProviderProps) {
  const store = useStore();
  const run = useImportRun();
  const [dialog, setDialog] = useState<{ key: number; onboarding: boolean } | null>(null);
  const opened = useRef(0);
  const show = useCallback((onboarding: boolean) => setDialog({ key: ++opened.current, onboarding }), []);

  const openImport = useCallback(() => {
    if (importRuns.current() || requireCredentials()) show(false);
  }, [requireCredentials, show]);

  // The offer after a login: only for the active company, once, and only while the window is seen.
  const offerArgs = useRef({ currentPath, show });
  offerArgs.current = { currentPath, show };
  useEffect(() => {
    let pending: string | null = null;
    const consider = (username: string) => {
      const latest = getStore();
      const company = latest.activeEntity;
      if (company.importOffered || company.creds.username.trim() !== username.trim()) return;
      if (document.visibilityState === "hidden") {
        pending = username;
        return;
      }
      if (offerArgs.current.currentPath().startsWith("/yeni") || dialogIsOpen()) return;
      latest.markImportOffered(company.id);
      offerArgs.current.show(true);
    };
    const onVisible = () => {
      if (document.visibilityState === "hidden" || pending === null) return;
      const username = pending;
      pending = null;
      consider(username);
    };
    const stop = onLogin((username) => consider(username));
    document.addEventListener("visibilitychange", onVisible);
    return () => {
      stop();
      document.removeEventListener("visibilitychange", onVisible);
    };
  }, [onLogin]);

  // A run whose company was deleted has nobody to add its records to.
  useEffect(() => {
    if (run && !store.entities.some((e) => e.id === run.companyId)) importRuns.cancel(run.id);
  }, [run, store.entities]);

  const dialogOpen = dialog !== null;
  useEffect(() => {
    if (!run || dialogOpen) {
      toast.dismiss(IMPORT_TOAST_ID);
      return;
    }
    const action = { label: run.status === "ready" ? "Seç" : "Aç", onClick: openImport };
    const options = { id: IMPORT_TOAST_ID, duration: Infinity, dismissible: false, action };
    if (run.status === "scanning") {
      const { label, valueText } = importProgressLabel(run.progress);
      const { value, max } = importProgressValue(run.progress);
      toast(label, { ...options, description: <Progress value={value} max={max} {...(valueText ? { valueText } : {})} /> });
    } else if (run.status === "ready") {
      toast.success("Seçmeye hazır", { ...options, description: "Faturaların tarandı. Kaydedilecek müşteri ve hizmetleri seç." });
    } else {
      toast.error("İçe aktarma durdu", { ...options, description: gibErrorText(run.error) });
    }
  }, [run, dialogOpen, openImport]);
  useEffect(() => () => void toast.dismiss(IMPORT_TOAST_ID), []);

  return (
    <ImportContext.Provider value={openImport}>
      {children}
      {dialog && (
        <Suspense fallback={null}>
          <ImportDialog key={dialog.key} open onOpenChange={(open) => !open && setDialog(null)} onboarding={dialog.onboarding} />
        </Suspense>
      )}
    </ImportContext.Provider>
  );
}
