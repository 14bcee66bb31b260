import { Button, Input, SettingsField, SettingsRow, SettingsSection, SettingsValue, sx, toast } from "@korvane/ui";
import { spacingTokens, typographyTokens } from "@korvane/ui/tokens.stylex.ts";
import * as stylex from "@stylexjs/stylex";
import { useEffect, useRef, useState } from "react";
import { CloseSessionButton } from "../../guard";
import { companyAccounts, DUPLICATE_USERNAME_WARNING, duplicateUsernameText, findDuplicateUsername } from "../../accounts/accounts";
import { testGibConnection } from "../../import-run/portal-calls";
import { toastGibError } from "../../portal/catalog";
import { GibRunner, gibAccountOf } from "../../portal/runner";
import { useStore } from "../../store";
import {
  CONNECTION_OK_TEXT,
  MISSING_CREDENTIALS_TEXT,
  connectionFailure,
  connectionLogin,
  shownConnectionTest,
  usernameToStore,
  type ConnectionTest,
} from "./gib-account";

const closeOpenSession = () => void GibRunner.close().catch(() => {});

const styles = stylex.create({
  // "Göster" sits beside the password it shows, not under it.
  passwordRow: { display: "flex", alignItems: "center", gap: 8, width: "100%" },
  // The test's answer is read whole, however long the catalogue's words are, with the way out beside it.
  result: { display: "flex", flexDirection: "column", alignItems: "flex-end", gap: spacingTokens.space2, flex: 1, minWidth: 0 },
  message: { margin: 0, fontSize: typographyTokens.textSm, lineHeight: 1.4, textAlign: "end", textWrap: "pretty", color: "var(--foreground)" },
  failed: { color: "var(--destructive)" },
  buttons: { display: "flex", flexWrap: "wrap", justifyContent: "flex-end", gap: spacingTokens.space2 },
});

/** The portal account rows of the active company; rebuilt for each company. */
export function GibAccountSection() {
  const store = useStore();
  const company = store.activeEntity;
  const accounts = companyAccounts(store.entities);
  const [typedUsername, setTypedUsername] = useState<string | null>(null);
  const usernameAtFocus = useRef(company.creds.username);
  const [password, setPassword] = useState<string | null>(null);
  const [showPassword, setShowPassword] = useState(false);
  const [test, setTest] = useState<ConnectionTest>({ kind: "idle", login: "" });
  const [closing, setClosing] = useState(false);

  useEffect(() => {
    let current = true;
    store.getCredentials(company.id).then(
      (login) => current && setPassword(login.password),
      (error: unknown) => {
        if (!current) return;
        setPassword("");
        toastGibError(error);
      },
    );
    return () => {
      current = false;
      void store.flushCredentials();
    };
    // Read once per company: later edits of the password are this component's own.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [company.id]);

  const username = typedUsername ?? company.creds.username;
  const typedDuplicate = typedUsername === null ? undefined : findDuplicateUsername(accounts, company.id, typedUsername);
  const storedDuplicate = findDuplicateUsername(accounts, company.id, company.creds.username);
  const other = typedDuplicate ?? storedDuplicate;
  const usernameError = typedDuplicate ? duplicateUsernameText(typedDuplicate) : storedDuplicate ? DUPLICATE_USERNAME_WARNING : undefined;
  const hasBoth = username.trim() !== "" && (password ?? "") !== "";
  const login = connectionLogin(company.id, username, password ?? "");
  const shown = shownConnectionTest(test, login);

  const runTest = async () => {
    if (!hasBoth) {
      setTest({ kind: "failed", login, text: MISSING_CREDENTIALS_TEXT });
      return;
    }
    setTest({ kind: "testing", login });
    try {
      await testGibConnection(GibRunner, gibAccountOf(store));
      setTest({ kind: "ok", login, text: CONNECTION_OK_TEXT });
    } catch (error) {
      setTest({ kind: "failed", login, ...connectionFailure(error) });
    }
  };

  const closeSession = async () => {
    if (!store.hasCredentials) {
      toast.error(MISSING_CREDENTIALS_TEXT);
      return;
    }
    setClosing(true);
    try {
      await GibRunner.forceClose(gibAccountOf(store));
      toast.success("Oturum kapatıldı");
    } catch (error) {
      toastGibError(error);
    } finally {
      setClosing(false);
    }
  };

  return (
    <SettingsSection
      title="GİB hesabı"
      description="e-Arşiv portalına girdiğin kullanıcı kodu ve şifre. Bunlar yoksa mali müşavirinden ya da İnteraktif Vergi Dairesi’nden alabilirsin. Şifre bu bilgisayarın anahtarlığında saklanır."
    >
      <SettingsRow label="Şirket">
        <SettingsValue>{company.name}</SettingsValue>
      </SettingsRow>
      <SettingsRow label="Kullanıcı kodu" htmlFor="gib-username" fill>
        <SettingsField
          id="gib-username"
          error={usernameError}
          errorAction={
            other ? (
              <Button variant="link" onClick={() => store.setActiveEntityId(other.id)}>
                {`Şirkete geç: ${other.name}`}
              </Button>
            ) : undefined
          }
        >
          {(describedBy) => (
            <Input
              id="gib-username"
              value={username}
              placeholder="e-Arşiv kullanıcı kodu"
              autoComplete="off"
              spellCheck={false}
              aria-invalid={usernameError !== undefined}
              aria-describedby={describedBy}
              onFocus={() => (usernameAtFocus.current = company.creds.username)}
              onBlur={() => {
                if (typedDuplicate === undefined) setTypedUsername(null);
              }}
              onChange={(event) => {
                const typed = event.currentTarget.value;
                setTypedUsername(typed);
                closeOpenSession();
                const { store: value } = usernameToStore(accounts, company.id, typed, usernameAtFocus.current);
                void store.setCredentials(company.id, { username: value }).catch((error: unknown) => toastGibError(error));
              }}
            />
          )}
        </SettingsField>
      </SettingsRow>
      <SettingsRow label="Şifre" htmlFor="gib-password" fill>
        <SettingsField id="gib-password">
          {(describedBy) => (
            <div {...sx(styles.passwordRow)}>
              <Input
                id="gib-password"
                type={showPassword ? "text" : "password"}
                value={password ?? ""}
                disabled={password === null}
                placeholder="e-Arşiv şifresi"
                autoComplete="off"
                spellCheck={false}
                aria-describedby={describedBy}
                onBlur={() => void store.flushCredentials()}
                onChange={(event) => {
                  const next = event.currentTarget.value;
                  setPassword(next);
                  closeOpenSession();
                  void store
                    .setCredentials(company.id, { password: next })
                    .catch((error: unknown) => toastGibError(error, { id: "password-save" }));
                }}
              />
              <Button
                variant="ghost"
                aria-label="Şifreyi göster"
                aria-pressed={showPassword}
                onClick={() => setShowPassword((on) => !on)}
              >
                {showPassword ? "Gizle" : "Göster"}
              </Button>
            </div>
          )}
        </SettingsField>
      </SettingsRow>
      <SettingsRow label="Bağlantı" hint="Kullanıcı kodu ve şifreyle GİB’e girip çıkar" fill>
        <div {...sx(styles.result)}>
          {shown.kind === "ok" && <p {...sx(styles.message)}>✓ {shown.text}</p>}
          {shown.kind === "failed" && (
            <p role="alert" {...sx(styles.message, styles.failed)}>
              ⚠ {shown.text}
              {shown.detail ? ` ${shown.detail}` : ""}
            </p>
          )}
          <div {...sx(styles.buttons)}>
            {shown.kind === "failed" && shown.lockedBy !== undefined && (
              <CloseSessionButton error={shown.lockedBy} onRetry={() => void runTest()} />
            )}
            <Button variant="outline" disabled={shown.kind === "testing"} focusableWhenDisabled onClick={() => void runTest()}>
              {shown.kind === "testing" ? "Deneniyor…" : "Bağlantıyı test et"}
            </Button>
          </div>
        </div>
      </SettingsRow>
      <SettingsRow label="Oturum" hint="e-Arşiv portalında açık kalan oturumu kapatır">
        <Button variant="outline" disabled={closing || !store.hasCredentials} focusableWhenDisabled onClick={() => void closeSession()}>
          {closing ? "Kapatılıyor…" : "Oturumu kapat"}
        </Button>
      </SettingsRow>
    </SettingsSection>
  );
}
