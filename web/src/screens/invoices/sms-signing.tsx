// Signing drafts with the SMS code the portal sends: the signing holds the portal session from the SMS request
// to the verification, so that no other portal job comes between; the dialog asks for the code.
import * as stylex from "@stylexjs/stylex";
import {
  Button,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  FieldError,
  OtpInput,
  sx,
} from "@korvane/ui";
import { useNavigate } from "@tanstack/react-router";
import { useCallback, useEffect, useRef, useState, type FormEvent, type ReactNode } from "react";
import { SMS_CODE_LENGTH, validateSmsCode } from "../../guard/index.ts";
import { describeGibError, toastGibError } from "../../portal/catalog.ts";
import type { PortalSession } from "../../portal/client.ts";
import { isGibError } from "../../portal/errors.ts";
import { portalClient } from "../../portal/portal-client.ts";
import { GibRunner, useGibAccount } from "../../portal/runner.ts";
import type { Lease } from "../../portal/session-manager.ts";
import { useStore } from "../../store/index.ts";

const styles = stylex.create({
  form: { display: "flex", flexDirection: "column", gap: "1rem" },
  resend: { display: "flex", alignItems: "center", gap: ".5rem", fontSize: ".8125rem", color: "var(--muted-foreground)" },
  status: { fontSize: ".8125rem", color: "var(--muted-foreground)" },
  lines: { whiteSpace: "pre-line" },
});

export const RESEND_WAIT_SECONDS = 60;

export interface SmsSigningState {
  ettns: string[];
  lease: Lease;
  oid: string;
  phone: string;
  finish: (signed: boolean) => void;
}

export interface SMSCodeFormProps {
  phone: string;
  onVerify: (code: string) => Promise<void>;
  onResend: () => Promise<void>;
  onCancel: () => void;
  onBusyChange?: (busy: boolean) => void;
}

function errorText(error: unknown): string {
  const described = describeGibError(error);
  return described.detail ? `${described.text}\n${described.detail}` : described.text;
}

export function SMSCodeForm({ phone, onVerify, onResend, onCancel, onBusyChange }: SMSCodeFormProps) {
  const [code, setCode] = useState("");
  const [error, setError] = useState<string | undefined>(undefined);
  const [status, setStatus] = useState<string | undefined>(undefined);
  const [busy, setBusy] = useState<"verify" | "resend" | undefined>(undefined);
  const inFlight = useRef(false);
  const [waitUntil, setWaitUntil] = useState(() => Date.now() + RESEND_WAIT_SECONDS * 1000);
  const [now, setNow] = useState(() => Date.now());
  const root = useRef<HTMLFormElement | null>(null);

  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, []);

  const focusCell = (which: "first" | "empty") => {
    const cells = [...(root.current?.querySelectorAll<HTMLInputElement>("input") ?? [])];
    const target = which === "first" ? cells[0] : (cells.find((cell) => cell.value === "") ?? cells.at(-1));
    target?.focus();
  };

  const run = async (kind: "verify" | "resend", action: () => Promise<void>) => {
    inFlight.current = true;
    setBusy(kind);
    onBusyChange?.(true);
    try {
      await action();
    } finally {
      inFlight.current = false;
      setBusy(undefined);
      onBusyChange?.(false);
    }
  };

  const submit = (text: string) => {
    if (inFlight.current) return;
    const problem = validateSmsCode(text);
    if (problem) {
      setError(problem);
      requestAnimationFrame(() => focusCell("empty"));
      return;
    }
    setError(undefined);
    void run("verify", async () => {
      try {
        await onVerify(text.replace(/\s/gu, ""));
      } catch (failure) {
        setError(errorText(failure));
        if (isGibError(failure) && failure.code === "sms-code-wrong") {
          setCode("");
          requestAnimationFrame(() => focusCell("first"));
        }
      }
    });
  };

  const resend = () => {
    if (inFlight.current) return;
    void run("resend", async () => {
      try {
        await onResend();
        setCode("");
        setError(undefined);
        setStatus("Yeni SMS şifresi gönderildi.");
        setWaitUntil(Date.now() + RESEND_WAIT_SECONDS * 1000);
        requestAnimationFrame(() => focusCell("first"));
      } catch (failure) {
        setError(errorText(failure));
      }
    });
  };

  const remaining = Math.max(0, Math.ceil((waitUntil - now) / 1000));
  return (
    <form
      ref={root}
      {...sx(styles.form)}
      onSubmit={(event: FormEvent) => {
        event.preventDefault();
        submit(code);
      }}
    >
      <DialogHeader>
        <DialogTitle>SMS ile onayla</DialogTitle>
        <DialogDescription>{`${phone} numarasına gelen SMS şifresini gir. Onaylanan fatura kesinleşir.`}</DialogDescription>
      </DialogHeader>
      <OtpInput
        aria-label="SMS şifresi"
        length={SMS_CODE_LENGTH}
        value={code}
        onValueChange={setCode}
        onComplete={submit}
        invalid={error !== undefined}
        {...(error !== undefined ? { "aria-describedby": "sms-code-error" } : {})}
      />
      {error !== undefined && (
        <FieldError id="sms-code-error" style={styles.lines}>
          {error}
        </FieldError>
      )}
      {status !== undefined && error === undefined && (
        <p role="status" {...sx(styles.status)}>
          {status}
        </p>
      )}
      <div {...sx(styles.resend)}>
        <Button type="button" variant="link" disabled={busy !== undefined || remaining > 0} onClick={resend}>
          {busy === "resend" ? "Gönderiliyor…" : "Kodu tekrar gönder"}
        </Button>
        {remaining > 0 && <span>{`${remaining} saniye sonra`}</span>}
      </div>
      <DialogFooter>
        <Button type="button" variant="ghost" disabled={busy !== undefined} onClick={onCancel}>
          Vazgeç
        </Button>
        <Button type="submit" disabled={busy === "verify"} focusableWhenDisabled>
          {busy === "verify" ? "Onaylanıyor…" : "Onayla"}
        </Button>
      </DialogFooter>
    </form>
  );
}

export interface SmsSigning {
  dialog: ReactNode;
  sending: boolean;
  sign<T>(
    prepare: (session: PortalSession) => Promise<{ ettns: string[] | undefined; value: T }>,
  ): Promise<{ signed: boolean; value: T } | undefined>;
}

export function useSMSSigning(): SmsSigning {
  const store = useStore();
  const account = useGibAccount(store);
  const navigate = useNavigate();
  const [state, setState] = useState<SmsSigningState | undefined>(undefined);
  const [sending, setSending] = useState(false);
  const busy = useRef(false);
  const alive = useRef<AbortController>(new AbortController());

  useEffect(() => {
    const controller = new AbortController();
    alive.current = controller;
    return () => controller.abort();
  }, []);

  const sign = useCallback(
    async <T,>(prepare: (session: PortalSession) => Promise<{ ettns: string[] | undefined; value: T }>) => {
      const signal = alive.current.signal;
      setSending(true);
      let ettns: string[] = [];
      let sms: { phone: string; oid: string } | undefined;
      let smsError: unknown;
      let leased: { lease: Lease; value: T } | undefined;
      try {
        leased = await GibRunner.leaseWith(
          account,
          async (session) => {
            const prepared = await prepare(session);
            ettns = prepared.ettns ?? [];
            if (ettns.length > 0) {
              try {
                sms = await portalClient.startSMSSign(session);
              } catch (error) {
                smsError = error;
              }
            }
            return prepared.value;
          },
          signal,
        );
      } finally {
        if (!signal.aborted) setSending(false);
      }
      if (!leased) return undefined;
      const held = leased;
      if (!sms) {
        held.lease.release(smsError);
        if (smsError !== undefined) toastGibError(smsError, { openSettings: () => void navigate({ to: "/ayarlar" } as never) });
        return { signed: false, value: held.value };
      }
      const sent = sms;
      return new Promise<{ signed: boolean; value: T }>((resolve) => {
        let done = false;
        const finish = (signed: boolean) => {
          if (done) return;
          done = true;
          if (!signal.aborted) setState(undefined);
          resolve({ signed, value: held.value });
        };
        signal.addEventListener("abort", () => finish(false), { once: true });
        setState({ ettns, lease: held.lease, oid: sent.oid, phone: sent.phone, finish });
      });
    },
    [account, navigate],
  );

  const close = () => {
    if (!state || busy.current) return;
    state.lease.release();
    state.finish(false);
  };

  const dialog = (
    <Dialog open={state !== undefined} onOpenChange={(open) => !open && close()}>
      <DialogContent showCloseButton={false}>
        {state && (
          <SMSCodeForm
            phone={state.phone}
            onBusyChange={(value) => (busy.current = value)}
            onCancel={close}
            onVerify={async (code) => {
              await portalClient.verifyAndSign(state.lease.session, code, state.oid, state.ettns);
              state.lease.release();
              state.finish(true);
            }}
            onResend={async () => {
              const next = await portalClient.startSMSSign(state.lease.session);
              setState((current) => (current ? { ...current, oid: next.oid, phone: next.phone } : current));
            }}
          />
        )}
      </DialogContent>
    </Dialog>
  );

  return { dialog, sending, sign };
}
