// The tree of providers under the page's root element.
import { Toaster, toast } from "@korvane/ui";
import { QueryClientProvider } from "@tanstack/react-query";
import { RouterProvider } from "@tanstack/react-router";
import { useEffect } from "react";
import { StoreProvider, errorChainText } from "../store";
import { KeyringWaitFrame } from "./keyring-wait";
import { appRouter } from "./router";
import { createAppQueryClient } from "./query-client";
import { McpBridge } from "./slots";
import { useUpdateCheck } from "./updates";

export const queryClient = createAppQueryClient(() => void appRouter.navigate({ to: "/ayarlar" }));

/** A start-up step that failed; the window still opens and says so. */
export interface StartupProblem {
  step: string;
  error: unknown;
}

export const STARTUP_PROBLEM_TEXT = "Korvane tam olarak başlatılamadı";

function StartupProblems({ problems }: { problems: readonly StartupProblem[] }) {
  useEffect(() => {
    problems.forEach((problem, index) =>
      toast.error(STARTUP_PROBLEM_TEXT, {
        id: `startup-${index}`,
        description: `${problem.step}: ${errorChainText(problem.error)}`,
        duration: Infinity,
      }),
    );
  }, [problems]);
  return null;
}

export function AppRoot({ startupProblems = [] }: { startupProblems?: readonly StartupProblem[] }) {
  useUpdateCheck();
  return (
    <QueryClientProvider client={queryClient}>
      <StoreProvider waiting={<KeyringWaitFrame />}>
        <McpBridge />
        <RouterProvider router={appRouter} />
      </StoreProvider>
      <Toaster />
      <StartupProblems problems={startupProblems} />
    </QueryClientProvider>
  );
}
