// The full-pane message of a screen whose portal load failed, with the one action that fits.
import { Button, EmptyState, toast } from "@korvane/ui";
import * as stylex from "@stylexjs/stylex";
import { spacingTokens } from "@korvane/ui/tokens.stylex.ts";
import { useNavigate } from "@tanstack/react-router";
import { useState } from "react";
import { CLOSE_AND_RETRY_LABEL, SESSION_CLOSE_FAILED_TEXT, closeGibSession, describeGibError } from "../portal/catalog";

const styles = stylex.create({
  actions: { display: "flex", flexWrap: "wrap", justifyContent: "center", gap: spacingTokens.space2 },
});

export interface GibErrorStateProps {
  error: unknown;
  onRetry: () => void;
  title: string;
}

export function GibErrorState({ error, onRetry, title }: GibErrorStateProps) {
  const navigate = useNavigate();
  const { text, action, detail } = describeGibError(error);
  return (
    <EmptyState
      title={title}
      // Plain text nodes: the portal's own words never reach the page as markup.
      detail={detail}
      action={
        <div {...stylex.props(styles.actions)}>
          {action === "settings" && <Button onClick={() => void navigate({ to: "/ayarlar" })}>Ayarlar’a git</Button>}
          {action === "close-session" && <CloseSessionButton error={error} onRetry={onRetry} />}
          <Button variant="outline" onClick={onRetry}>
            Tekrar dene
          </Button>
        </div>
      }
    >
      {text}
    </EmptyState>
  );
}

export interface CloseSessionButtonProps {
  /** A portal failure of code "session-locked". */
  error: unknown;
  onRetry: () => void;
}

/** Logs the account out of the portal by force, then loads again. */
export function CloseSessionButton({ error, onRetry }: CloseSessionButtonProps) {
  const [busy, setBusy] = useState(false);
  const close = async () => {
    setBusy(true);
    try {
      if (await closeGibSession(error)) onRetry();
      else toast.error(SESSION_CLOSE_FAILED_TEXT);
    } finally {
      setBusy(false);
    }
  };
  return (
    <Button disabled={busy} onClick={() => void close()}>
      {busy ? "Kapatılıyor…" : CLOSE_AND_RETRY_LABEL}
    </Button>
  );
}
