// Signing drafts with the code the portal sends by SMS: the portal session is leased for the whole
// exchange, so no other portal job runs between the SMS request and the signature.
import {
  Button,
  Dialog,
  DialogClose,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  OtpInput,
} from "@korvane/ui";
import { spacingTokens, typographyTokens } from "@korvane/ui/tokens.stylex.ts";
import * as stylex from "@stylexjs/stylex";
import { useNavigate } from "@tanstack/react-router";
import { useCallback, useEffect, useId, useRef, useState, type FormEvent, type ReactNode } from "react";
import { describeGibError, toastGibError } from "../../portal/catalog";
import type { PortalSession } from "../../portal/client";
import { startSMSSign, verifyAndSign } from "../../portal/framework-client";
import { GibRunner, useGibAccount } from "../../portal/runner";
import type { Lease } from "../../portal/session-manager";
import { SMS_CODE_LENGTH, validateSmsCode } from "../../guard";
import { maskedPhoneText } from "../../invoice/phone.ts";
import { useStore } from "../../store";
import { boundSessionHold, type HoldBoundOptions } from "./session-hold";

export const RESEND_WAIT_MS = 60_000;

const styles = stylex.create({
  form: { display: "grid", gap: spacingTokens.space4 },
  field: { display: "grid", gap: spacingTokens.space2 },
  label: { fontSize: typographyTokens.textSm, fontWeight: typographyTokens.weightMedium },
  error: { fontSize: typographyTokens.textXs, color: "var(--destructive)", margin: 0, whiteSpace: "pre-line" },
  status: { fontSize: typographyTokens.textXs, color: "var(--muted-foreground)", margin: 0 },
  resend: { display: "flex", alignItems: "center", gap: spacingTokens.space2, fontSize: typographyTokens.textXs },
  countdown: { color: "var(--muted-foreground)", fontVariantNumeric: "tabular-nums" },
});

export interface SmsSigningState {
  ettns: string[];
  lease: Lease;
  oid: string;
  phone: string;
  finish: (signed: boolean) => void;
}

export interface SmsSigning {
  dialog: ReactNode;
  sending: boolean;
  sign<T>(
    prepare: (session: PortalSession) => Promise<{ ettns: string[] | undefined; value: T }>,
  ): Promise<{ signed: boolean; value: T } | undefined>;
}

/** One open SMS dialog: its state and how it ends, once. */
interface Operation {
  id: number;
  state: SmsSigningState;
  ended: boolean;
  endWhenIdle: boolean;
  stopHold: () => void;
}

let nextOperationId = 1;

export function useSMSSigning(holdOptions?: HoldBoundOptions): SmsSigning {
  const store = useStore();
  const account = useGibAccount(store);
  const navigate = useNavigate();
  const [sending, setSending] = useState(false);
  const [open, setOpen] = useState<{ id: number; state: SmsSigningState } | null>(null);
  const operation = useRef<Operation | null>(null);
  const inFlight = useRef(false);
  const life = useRef<AbortController | null>(null);

  useEffect(() => {
    const controller = new AbortController();
    life.current = controller;
    return () => controller.abort();
  }, []);

  const end = useCallback((op: Operation, signed: boolean) => {
    if (op.ended) return;
    op.ended = true;
    op.stopHold();
    op.state.lease.release();
    if (operation.current === op) operation.current = null;
    setOpen((current) => (current?.id === op.id ? null : current));
    op.state.finish(signed);
  }, []);

  const sign = useCallback(
    async <T,>(prepare: (session: PortalSession) => Promise<{ ettns: string[] | undefined; value: T }>) => {
      const signal = (life.current ??= new AbortController()).signal;
      setSending(true);
      let leased;
      try {
        leased = await GibRunner.leaseWith(
          account,
          async (session) => {
            const prepared = await prepare(session);
            const ettns = prepared.ettns ?? [];
            if (ettns.length === 0) return { prepared, ettns };
            try {
              return { prepared, ettns, sms: await startSMSSign(session) };
            } catch (smsError) {
              return { prepared, ettns, smsError };
            }
          },
          signal,
        );
      } finally {
        if (!signal.aborted) setSending(false);
      }
      if (!leased) return undefined;
      const { lease, value: outcome } = leased;
      const value = outcome.prepared.value;
      if (!("sms" in outcome) || !outcome.sms) {
        const smsError = "smsError" in outcome ? outcome.smsError : undefined;
        lease.release(smsError);
        if (smsError !== undefined) toastGibError(smsError, { openSettings: () => void navigate({ to: "/ayarlar" } as never) });
        return { signed: false, value };
      }
      const sms = outcome.sms;
      return new Promise<{ signed: boolean; value: T }>((resolve) => {
        const op: Operation = {
          id: nextOperationId++,
          ended: false,
          endWhenIdle: false,
          stopHold: () => {},
          state: { ettns: outcome.ettns, lease, oid: sms.oid, phone: sms.phone, finish: (signed) => resolve({ signed, value }) },
        };
        // A hidden window or a forgotten dialog must not keep every other portal job waiting.
        op.stopHold = boundSessionHold(() => {
          if (inFlight.current) op.endWhenIdle = true;
          else end(op, false);
        }, holdOptions);
        signal.addEventListener("abort", () => end(op, false), { once: true });
        operation.current = op;
        setOpen({ id: op.id, state: op.state });
      });
    },
    [account, end, holdOptions, navigate],
  );

  const runInFlight = async (work: (op: Operation) => Promise<void>) => {
    const op = operation.current;
    if (!op || op.ended) return;
    inFlight.current = true;
    try {
      await work(op);
    } finally {
      inFlight.current = false;
      if (op.endWhenIdle) end(op, false);
    }
  };

  const verify = (code: string) =>
    runInFlight(async (op) => {
      await verifyAndSign(op.state.lease.session, code, op.state.oid, op.state.ettns);
      end(op, true);
    });

  const resend = () =>
    runInFlight(async (op) => {
      const next = await startSMSSign(op.state.lease.session);
      op.state = { ...op.state, oid: next.oid, phone: next.phone };
      setOpen((current) => (current?.id === op.id ? { id: op.id, state: op.state } : current));
    });

  const close = () => {
    const op = operation.current;
    if (!op || inFlight.current) return;
    end(op, false);
  };

  const dialog = (
    <Dialog
      open={open !== null}
      onOpenChange={(next) => {
        if (!next) close();
      }}
    >
      {open && (
        <DialogContent key={open.id}>
          <SMSCodeForm phone={open.state.phone} onVerify={verify} onResend={resend} />
        </DialogContent>
      )}
    </Dialog>
  );

  return { dialog, sending, sign };
}

export interface SMSCodeFormProps {
  phone: string;
  onVerify: (code: string) => Promise<void>;
  onResend: () => Promise<void>;
}

function errorLines(error: unknown): string {
  const { text, detail } = describeGibError(error);
  return detail ? `${text}\n${detail}` : text;
}

export function SMSCodeForm({ phone, onVerify, onResend }: SMSCodeFormProps) {
  const [code, setCode] = useState("");
  const [message, setMessage] = useState<string | null>(null);
  const [status, setStatus] = useState<string | null>(null);
  const [action, setAction] = useState<"verify" | "resend" | null>(null);
  const busy = useRef(false);
  const [resendAt, setResendAt] = useState(() => Date.now() + RESEND_WAIT_MS);
  const [now, setNow] = useState(() => Date.now());
  const form = useRef<HTMLFormElement | null>(null);
  const labelId = useId();
  const messageId = useId();
  const remaining = Math.max(0, Math.ceil((resendAt - now) / 1000));

  useEffect(() => {
    if (remaining <= 0) return;
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [remaining]);

  const focusCell = (index: number) => {
    // After the render that changed the cells.
    setTimeout(() => {
      const cells = form.current?.querySelectorAll<HTMLInputElement>('[data-slot="otp-input-cell"]');
      cells?.[Math.min(index, SMS_CODE_LENGTH - 1)]?.focus();
    }, 0);
  };

  const submit = async (typed: string) => {
    if (busy.current) return;
    const problem = validateSmsCode(typed);
    if (problem) {
      setMessage(problem);
      focusCell(typed.replace(/\s/gu, "").length);
      return;
    }
    busy.current = true;
    setAction("verify");
    setMessage(null);
    setStatus(null);
    try {
      await onVerify(typed.replace(/\s/gu, ""));
    } catch (error) {
      setMessage(errorLines(error));
      if (describeGibError(error).code === "sms-code-wrong") {
        setCode("");
        focusCell(0);
      }
    } finally {
      busy.current = false;
      setAction(null);
    }
  };

  const resend = async () => {
    if (busy.current) return;
    busy.current = true;
    setAction("resend");
    setMessage(null);
    setStatus(null);
    try {
      await onResend();
      setCode("");
      setResendAt(Date.now() + RESEND_WAIT_MS);
      setNow(Date.now());
      setStatus("Yeni SMS şifresi gönderildi.");
      focusCell(0);
    } catch (error) {
      setMessage(errorLines(error));
    } finally {
      busy.current = false;
      setAction(null);
    }
  };

  const onSubmit = (event: FormEvent) => {
    event.preventDefault();
    void submit(code);
  };

  return (
    <form ref={form} onSubmit={onSubmit} noValidate {...stylex.props(styles.form)}>
      <DialogHeader>
        <DialogTitle>SMS ile onayla</DialogTitle>
        <DialogDescription>{maskedPhoneText(phone)} numarasına gelen SMS şifresini gir. Onaylanan fatura kesinleşir.</DialogDescription>
      </DialogHeader>
      <div {...stylex.props(styles.field)}>
        <span id={labelId} {...stylex.props(styles.label)}>
          SMS şifresi
        </span>
        <OtpInput
          length={SMS_CODE_LENGTH}
          value={code}
          onValueChange={(next) => {
            setCode(next);
            setMessage(null);
          }}
          onComplete={(full) => void submit(full)}
          invalid={message !== null}
          aria-labelledby={labelId}
          aria-describedby={message ? messageId : undefined}
        />
        {message && (
          <p id={messageId} role="alert" {...stylex.props(styles.error)}>
            {message}
          </p>
        )}
        {status && (
          <p role="status" {...stylex.props(styles.status)}>
            {status}
          </p>
        )}
        <div {...stylex.props(styles.resend)}>
          <Button variant="link" disabled={action !== null || remaining > 0} onClick={() => void resend()}>
            {action === "resend" ? "Gönderiliyor…" : "Kodu tekrar gönder"}
          </Button>
          {remaining > 0 && <span {...stylex.props(styles.countdown)}>{`${remaining} saniye sonra`}</span>}
        </div>
      </div>
      <DialogFooter>
        <DialogClose render={<Button variant="outline" disabled={action !== null} />}>Vazgeç</DialogClose>
        <Button type="submit" disabled={action === "verify"} focusableWhenDisabled>
          {action === "verify" ? "Onaylanıyor…" : "Onayla"}
        </Button>
      </DialogFooter>
    </form>
  );
}
