// The rules of the portal account rows, apart from React: the connection test's result belongs to
// one company, code and password, and a user code another company has is never stored.
import { findDuplicateUsername, type CompanyAccount } from "../../accounts/accounts";
import { describeGibError } from "../../portal/catalog";
import { GibError } from "../../portal/errors";

export const MISSING_CREDENTIALS_TEXT = "Önce kullanıcı kodunu ve şifreni gir";
export const CONNECTION_OK_TEXT = "GİB girişi çalışıyor.";
export const AUTH_REFUSED_TEXT = "GİB kullanıcı kodunu ya da şifreyi kabul etmedi.";

export interface ConnectionTest {
  kind: "idle" | "testing" | "ok" | "failed";
  login: string;
  text?: string;
  detail?: string;
  /** The failure itself, when closing the portal session it names is the way out. */
  lockedBy?: unknown;
}

export const connectionLogin = (companyId: string, username: string, password: string) =>
  [companyId, username, password].join("\n");

/** A result of another company, code or password reads as no result. */
export function shownConnectionTest(test: ConnectionTest, login: string): ConnectionTest {
  return test.login === login ? test : { kind: "idle", login };
}

export function connectionFailure(error: unknown): { text: string; detail?: string; lockedBy?: unknown } {
  if (error instanceof GibError && error.code === "auth") return { text: AUTH_REFUSED_TEXT };
  const { text, detail, action } = describeGibError(error);
  return { text, ...(detail ? { detail } : {}), ...(action === "close-session" ? { lockedBy: error } : {}) };
}

/**
 * What a typed user code stores: a code another company has keeps the one from before the edit
 * (the input still shows what was typed).
 */
export function usernameToStore(
  accounts: readonly CompanyAccount[],
  companyId: string,
  typed: string,
  atFocus: string,
): { store: string; duplicate?: CompanyAccount } {
  const duplicate = findDuplicateUsername(accounts, companyId, typed);
  return duplicate ? { store: atFocus, duplicate } : { store: typed };
}
