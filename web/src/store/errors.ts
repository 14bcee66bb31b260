// The store's Turkish failure texts, and the hint added when the keyring refused because it is
// locked or no keyring service answers (the native text says so after its kind name).

export const VAULT_READ_FAILED_TEXT = "GİB şifresi anahtarlıktan okunamadı";
export const PASSWORD_SAVE_FAILED_TEXT = "GİB şifresi anahtarlığa kaydedilemedi";
export const PASSWORD_MIGRATION_FAILED_TEXT =
  "GİB şifresi anahtarlığa taşınamadı. Şifre silinmedi, Korvane bir sonraki açılışta yeniden dener.";
export const DELETED_COMPANY_PASSWORD_TEXT = "Silinen şirketin GİB şifresi anahtarlıktan kaldırılamadı.";
export const OLD_KEYCHAIN_ITEM_TEXT = "Eski anahtarlık kaydı silinemedi.";
export const COMPANY_NOT_FOUND_TEXT = "Şirket bulunamadı";
export const KEYCHAIN_ACCESS_HINT =
  "Sistemin anahtarlığı erişime izin vermedi ya da yanıt vermedi. Anahtarlığın kilidini aç, sonra Korvane’yi uygulama menüsünden açıp tekrar dene.";
export const STORAGE_WRITE_FAILED_TEXT =
  "Şirket bilgileri bu bilgisayara kaydedilemedi. Değişiklikler yalnızca uygulama açıkken duruyor; bir sonraki değişiklikte yeniden kaydedilecek.";

// Descriptions of a keyring that could not be asked: a refusal that would need the user, a locked
// keyring, or no keyring service on the session bus.
const KEYCHAIN_REFUSALS = [
  "User interaction is not allowed",
  "NoStorageAccess: the keyring is locked",
  "NoStorageAccess: no Secret Service answers",
];

export function errorChainText(error: unknown): string {
  if (!(error instanceof Error)) return String(error);
  return error.cause == null ? error.message : `${error.message} ${errorChainText(error.cause)}`;
}

export function withKeychainHint(text: string, error: unknown): string {
  const chain = errorChainText(error);
  if (!KEYCHAIN_REFUSALS.some((refusal) => chain.includes(refusal))) return text;
  return `${/[.!?]$/.test(text) ? text : `${text}.`} ${KEYCHAIN_ACCESS_HINT}`;
}

export function logStoreError(text: string, error: unknown): string {
  console.error(text, error);
  return withKeychainHint(text, error);
}
