// The Turkish words for every portal failure, the recovery action of a locked session and the
// error toast. Screens and agent tools describe failures only through here.
import { toast } from "sonner";
import { GibError, type GibErrorCode } from "./errors";

export type GibErrorAction = "settings" | "close-session";

interface CatalogEntry {
  text: string;
  action?: GibErrorAction;
  detail?: boolean;
}

export const GIB_ERROR_CATALOG: Record<GibErrorCode, CatalogEntry> = {
  auth: { text: "Kullanıcı kodu ya da şifre hatalı. Ayarlar’dan kontrol et.", action: "settings" },
  maintenance: { text: "GİB e-Arşiv portalı şu an bakımda. Biraz sonra tekrar dene." },
  network: { text: "GİB’e ulaşılamadı. İnternet bağlantını kontrol et ya da biraz sonra tekrar dene." },
  "not-found": { text: "Belge GİB’de bulunamadı. Listeyi yenileyip tekrar dene." },
  "range-too-long": { text: "GİB bu kadar uzun bir tarih aralığını kabul etmiyor. Daha kısa bir aralık seç." },
  "rate-limit": { text: "GİB şu an yoğun. Birkaç dakika bekleyip tekrar dene.", detail: true },
  "session-expired": { text: "GİB oturumu kapandı. Tekrar dene." },
  "session-locked": { text: "GİB’de açık bir oturumun var. Oturumu kapatıp tekrar dene.", action: "close-session" },
  "sms-code-wrong": {
    text: "SMS şifresi hatalı ya da süresi dolmuş. Şifreyi kontrol et ya da yeni bir SMS şifresi iste.",
  },
  "sms-failed": {
    text: "SMS şifresi gönderilemedi. Portalda kayıtlı cep telefonunu kontrol et ya da biraz sonra tekrar dene.",
    detail: true,
  },
  unknown: { text: "GİB işlemi tamamlayamadı. Biraz sonra tekrar dene.", detail: true },
  validation: { text: "GİB bu işlemi kabul etmedi. Bilgileri kontrol edip tekrar dene.", detail: true },
};

export const NETWORK_FAILURE_TEXT = "Bağlantı kurulamadı. İnternet bağlantını kontrol et.";
export const GENERIC_FAILURE_TEXT = "İşlem tamamlanamadı. Tekrar dene.";
export const SESSION_CLOSE_FAILED_TEXT =
  "Oturum kapatılamadı. Tarayıcında e-Arşiv portalından Güvenli Çıkış yap, sonra yaklaşık 10 dakika sonra tekrar dene.";
export const SESSION_CLOSED_HINT = "İşlemi yeniden başlatabilirsin.";
export const CLOSE_AND_RETRY_LABEL = "Oturumu kapat ve tekrar dene";
export const TCMB_RATE_FAILED_TEXT = "TCMB kuru alınamadı, kuru elle girebilirsin.";

export const TURKISH_LETTER_PATTERN = /[çğıöşüÇĞİÖŞÜ]/u;
export const NETWORK_ERROR_PATTERN =
  /error sending request|dns|timed? ?out|tls|certificate|connection|network|fetch failed|load failed/i;

export interface GibErrorDescription {
  text: string;
  action?: GibErrorAction;
  code?: GibErrorCode;
  detail?: string;
}

type RecoveryAction = () => Promise<unknown>;

// Keyed weakly: an action lives exactly as long as the error it belongs to.
const recoveryActions = new WeakMap<object, RecoveryAction>();

export function setRecoveryAction(error: unknown, action: RecoveryAction): void {
  if (typeof error === "object" && error !== null) recoveryActions.set(error, action);
}

export function getRecoveryAction(error: unknown): RecoveryAction | undefined {
  return typeof error === "object" && error !== null ? recoveryActions.get(error) : undefined;
}

export function isSessionLocked(error: unknown): boolean {
  return error instanceof GibError && error.code === "session-locked";
}

export function describeGibError(error: unknown): GibErrorDescription {
  if (error instanceof GibError) {
    const entry = GIB_ERROR_CATALOG[error.code] ?? GIB_ERROR_CATALOG.unknown;
    const portalMessage = (error.gibMessage ?? "").trim().replace(/!+$/u, ".");
    const description: GibErrorDescription = { text: entry.text, code: error.code };
    if (entry.action) {
      description.action =
        entry.action === "close-session" && !getRecoveryAction(error) ? "settings" : entry.action;
    }
    if (entry.detail && portalMessage !== "" && TURKISH_LETTER_PATTERN.test(portalMessage)) {
      description.detail = `GİB’in mesajı: ${portalMessage}`;
    }
    return description;
  }
  const message =
    error instanceof Error ? error.message : typeof error === "string" ? error : "";
  if (NETWORK_ERROR_PATTERN.test(message)) return { text: NETWORK_FAILURE_TEXT };
  return { text: TURKISH_LETTER_PATTERN.test(message) ? message : GENERIC_FAILURE_TEXT };
}

export function gibErrorText(error: unknown): string {
  return describeGibError(error).text;
}

export async function closeGibSession(error: unknown): Promise<boolean> {
  const action = getRecoveryAction(error);
  if (!action) return false;
  try {
    await action();
    return true;
  } catch {
    return false;
  }
}

/** The toast facility the error toasts use; sonner's in the application, a fake in tests. */
export interface Toaster {
  error(message: string, options?: { id?: string | number; description?: string; action?: ToastButton }): string | number;
  loading(message: string): string | number;
  success(message: string, options?: { id?: string | number; description?: string }): string | number;
  dismiss(id?: string | number): void;
}

export interface ToastButton {
  label: string;
  onClick: () => void;
}

let toaster: Toaster = toast as unknown as Toaster;

export function setToaster(next: Toaster): void {
  toaster = next;
}

export function closeSessionToastAction(error: unknown, retry?: () => void): ToastButton {
  return {
    label: retry ? CLOSE_AND_RETRY_LABEL : "Oturumu kapat",
    onClick: () => {
      const id = toaster.loading("Oturum kapatılıyor…");
      void closeGibSession(error).then((closed) => {
        if (closed && retry) {
          toaster.dismiss(id);
          retry();
        } else if (closed) {
          toaster.success("Oturum kapatıldı", { id, description: SESSION_CLOSED_HINT });
        } else {
          toaster.error(SESSION_CLOSE_FAILED_TEXT, { id });
        }
      });
    },
  };
}

export interface ToastGibErrorOptions {
  id?: string | number;
  openSettings?: () => void;
  retry?: () => void;
}

export function toastGibError(error: unknown, options: ToastGibErrorOptions = {}): string | number {
  const description = describeGibError(error);
  let action: ToastButton | undefined;
  if (description.action === "close-session") {
    action = closeSessionToastAction(error, options.retry);
  } else if (description.action === "settings" && options.openSettings) {
    action = { label: "Ayarlar’a git", onClick: options.openSettings };
  }
  return toaster.error(description.text, {
    ...(options.id !== undefined ? { id: options.id } : {}),
    ...(description.detail ? { description: description.detail } : {}),
    ...(action ? { action } : {}),
  });
}
