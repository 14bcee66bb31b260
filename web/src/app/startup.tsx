// The order in which the page starts. Every step may fail on its own; the window still renders and
// names what failed, so a broken start never leaves it blank.
import { EmptyState } from "@korvane/ui";
import { Component, type ReactNode } from "react";
import type { StartupProblem } from "./root";

export const RATE_DAY_STORAGE_KEY = "korvane-rate-day";

export interface StartupSteps {
  /** Theme and palette, so that the first paint uses the stored look. */
  applyLook(): void;
  registerCloseHandler(): Promise<unknown> | unknown;
  listenAppQuit(): Promise<unknown>;
  /** Logs out in the background whatever portal session an earlier run left open. */
  endLeftovers(): Promise<unknown>;
  storage(): Storage | undefined;
  /**
   * Work the first render needs and no earlier step: started, not awaited, before the native
   * sync, so that the render does not wait for it afterwards.
   */
  prepareRender?(): void;
  startNativeSync(): Promise<unknown>;
  render(problems: StartupProblem[]): void;
}

export const STARTUP_STEP_NAMES = {
  close: "Pencere kapatma hazırlığı",
  quit: "Çıkış hazırlığı",
  native: "Uygulama ile eşitleme",
} as const;

export async function startApp(steps: StartupSteps): Promise<void> {
  const problems: StartupProblem[] = [];
  const attempt = async (step: string, run: () => unknown) => {
    try {
      await run();
    } catch (error) {
      console.error(`${step}:`, error);
      problems.push({ step, error });
    }
  };
  try {
    steps.applyLook();
  } catch {
    // The default look is a fine first paint.
  }
  await attempt(STARTUP_STEP_NAMES.close, steps.registerCloseHandler);
  await attempt(STARTUP_STEP_NAMES.quit, steps.listenAppQuit);
  try {
    // Not awaited: the window does not wait for a portal logout.
    void steps.endLeftovers().catch(() => {});
  } catch {
    // Leftover sessions are tried again at the next start.
  }
  try {
    steps.storage()?.removeItem(RATE_DAY_STORAGE_KEY);
  } catch {
    // An older version's key; a storage that refuses is no reason to stop.
  }
  try {
    steps.prepareRender?.();
  } catch {
    // The render does the same work itself.
  }
  await attempt(STARTUP_STEP_NAMES.native, steps.startNativeSync);
  steps.render(problems);
}

interface BoundaryState {
  error: unknown;
}

/** The last line: a render that throws shows its error instead of an empty window. */
export class StartupErrorBoundary extends Component<{ children?: ReactNode }, BoundaryState> {
  override state: BoundaryState = { error: undefined };

  static getDerivedStateFromError(error: unknown): BoundaryState {
    return { error };
  }

  override render() {
    if (this.state.error === undefined) return this.props.children;
    const text = this.state.error instanceof Error ? this.state.error.message : String(this.state.error);
    return (
      <EmptyState title="Korvane açılamadı" detail={text}>
        Pencereyi kapatıp Korvane’yi yeniden başlat.
      </EmptyState>
    );
  }
}
