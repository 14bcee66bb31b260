// What these screens take from the window frame, built beside them: the credentials guard, the
// portal error state, the SMS code check and the new-invoice action. Each is found by its module
// path and used under the name and shape that module exports; until the module is part of the
// build a plain stand-in keeps the screens working.
import { EmptyState, Button } from "@korvane/ui";
import { createElement, type ComponentType, type ReactNode } from "react";
import { useNavigate } from "@tanstack/react-router";
import { gibErrorText } from "../../portal/catalog";
import { useStore } from "../../store";

export interface GibErrorStateProps {
  error: unknown;
  onRetry: () => void;
  title: string;
}

interface GuardModule {
  useRequireCredentials(): () => boolean;
  GibErrorState: ComponentType<GibErrorStateProps>;
  validateSmsCode(text: string): string | undefined;
}

interface ActionsModule {
  useAppActions(): { newInvoice(): void };
}

const guardModule = Object.values(import.meta.glob<GuardModule>("../../guard/index.ts", { eager: true }))[0];
const actionsModule = Object.values(import.meta.glob<ActionsModule>("../../app/actions.ts", { eager: true }))[0];

function useStoreCredentialsCheck(): () => boolean {
  const { hasCredentials } = useStore();
  return () => hasCredentials;
}

function PlainGibErrorState({ error, onRetry, title }: GibErrorStateProps): ReactNode {
  return createElement(
    EmptyState,
    { title, action: createElement(Button, { variant: "outline", onClick: onRetry }, "Tekrar dene") },
    gibErrorText(error),
  );
}

function usePlainNewInvoice(): () => void {
  const navigate = useNavigate();
  const { resetInvoiceForm } = useStore();
  return () => {
    resetInvoiceForm();
    void navigate({ to: "/yeni" } as never);
  };
}

export const useRequireCredentials: () => () => boolean =
  guardModule?.useRequireCredentials ?? useStoreCredentialsCheck;
export const GibErrorState: ComponentType<GibErrorStateProps> = guardModule?.GibErrorState ?? PlainGibErrorState;
// The same check the agents' signing tool makes; the guard module owns it.
function plainSmsCodeCheck(text: string): string | undefined {
  const code = text.replace(/\s/gu, "");
  if (code === "") return "SMS şifresini gir";
  if (!/^[0-9]+$/u.test(code)) return "SMS şifresini yalnızca rakamla yaz";
  if (code.length !== 6) return "SMS şifresinin 6 hanesini de gir";
  return undefined;
}

export const validateSmsCode: (text: string) => string | undefined = guardModule?.validateSmsCode ?? plainSmsCodeCheck;
export const useNewInvoice: () => () => void = actionsModule
  ? () => actionsModule.useAppActions().newInvoice
  : usePlainNewInvoice;
