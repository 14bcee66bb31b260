// The portal error state against the portal simulator: a session left open elsewhere locks the
// account, and "close and retry" ends it on the portal before loading once more.
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import {
  RouterProvider,
  createMemoryHistory,
  createRootRoute,
  createRoute,
  createRouter,
} from "@tanstack/react-router";
import type { ReactNode } from "react";
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { nodeFetch } from "../../../tests/portal/node-fetch";
import { startPortalSimulator, type PortalSimulator } from "../../../tests/portal/simulator.mjs";
import { GIB_ERROR_CATALOG, SESSION_CLOSE_FAILED_TEXT, setRecoveryAction } from "../portal/catalog";
import { createPortalClient } from "../portal/client";
import { GibError } from "../portal/errors";
import { createGibRunner } from "../portal/runner";
import type { AccountRef } from "../portal/session-manager";
import { GibErrorState } from "./error-state";

const toastError = vi.hoisted(() => vi.fn());
vi.mock("@korvane/ui", async (original) => ({
  ...(await original<typeof import("@korvane/ui")>()),
  toast: Object.assign(vi.fn(), { error: toastError }),
}));

const USER = "33333301";

let sim: PortalSimulator;
beforeAll(async () => {
  sim = await startPortalSimulator({ lockSessions: true });
});
afterAll(() => sim.close());
afterEach(() => {
  cleanup();
  toastError.mockClear();
  sim.expireSessions(USER);
});

/** Renders the element inside a router, as every screen is; resolves once it is on the page. */
async function renderInRouter(element: () => ReactNode) {
  const rootRoute = createRootRoute();
  const page = createRoute({ getParentRoute: () => rootRoute, path: "/", component: element });
  const settings = createRoute({ getParentRoute: () => rootRoute, path: "/ayarlar", component: () => "ayarlar" });
  const router = createRouter({
    routeTree: rootRoute.addChildren([page, settings]),
    history: createMemoryHistory({ initialEntries: ["/"] }),
  });
  render(<RouterProvider router={router} />);
  await screen.findByRole("button", { name: "Tekrar dene" });
  return router;
}

describe("GibErrorState", () => {
  it("closes a locked portal session with the recovery, leaves none open and retries once", async () => {
    const client = createPortalClient({ fetch: nodeFetch, baseUrl: sim.url });
    // A browser elsewhere holds the account's only session.
    await client.login(USER, "1");
    expect(sim.openSessions(USER)).toHaveLength(1);

    const { runner } = createGibRunner(client, undefined, 0);
    const account: AccountRef = { key: USER, credentials: async () => ({ username: USER, password: "1" }) };
    const error = await runner.run(account, async () => "loaded").then(
      () => undefined,
      (e: unknown) => e,
    );
    expect(error).toBeInstanceOf(GibError);
    expect((error as GibError).code).toBe("session-locked");

    const openAtRetry: number[] = [];
    const onRetry = vi.fn(() => void openAtRetry.push(sim.openSessions(USER).length));
    await renderInRouter(() => <GibErrorState error={error} onRetry={onRetry} title="Faturalar yüklenemedi" />);
    expect(screen.getByText(GIB_ERROR_CATALOG["session-locked"].text)).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "Oturumu kapat ve tekrar dene" }));
    expect(await screen.findByRole("button", { name: "Kapatılıyor…" })).toHaveProperty("disabled", true);
    await waitFor(() => expect(onRetry).toHaveBeenCalledOnce());
    expect(openAtRetry).toEqual([0]);
    expect(sim.openSessions(USER)).toEqual([]);
    expect(toastError).not.toHaveBeenCalled();
    expect(await screen.findByRole("button", { name: "Oturumu kapat ve tekrar dene" })).toHaveProperty("disabled", false);

    // The retried load now gets a session of its own.
    expect(await runner.run(account, async () => "loaded")).toBe("loaded");
    await runner.quit();
    expect(sim.openSessions(USER)).toEqual([]);
  });

  it("tells the user when the session cannot be closed and does not retry", async () => {
    const error = new GibError("session-locked", "locked");
    setRecoveryAction(error, async () => Promise.reject(new Error("portal down")));
    const onRetry = vi.fn();
    await renderInRouter(() => <GibErrorState error={error} onRetry={onRetry} title="Yüklenemedi" />);
    fireEvent.click(screen.getByRole("button", { name: "Oturumu kapat ve tekrar dene" }));
    await waitFor(() => expect(toastError).toHaveBeenCalledWith(SESSION_CLOSE_FAILED_TEXT));
    expect(onRetry).not.toHaveBeenCalled();
    expect(screen.getByRole("button", { name: "Oturumu kapat ve tekrar dene" })).toHaveProperty("disabled", false);
  });

  it.each([
    ["a wrong password offers the settings", new GibError("auth", "x"), ["Ayarlar’a git", "Tekrar dene"]],
    ["a lock without recovery offers the settings", new GibError("session-locked", "x"), ["Ayarlar’a git", "Tekrar dene"]],
    ["a failure that is not the portal's offers only a retry", new Error("boom"), ["Tekrar dene"]],
  ])("%s", async (_name, error, buttons) => {
    const router = await renderInRouter(() => <GibErrorState error={error} onRetry={() => {}} title="Yüklenemedi" />);
    expect(screen.getAllByRole("button").map((b) => b.textContent)).toEqual(buttons);
    if (buttons.includes("Ayarlar’a git")) {
      fireEvent.click(screen.getByRole("button", { name: "Ayarlar’a git" }));
      await waitFor(() => expect(router.state.location.pathname).toBe("/ayarlar"));
    }
  });

  it("shows the portal's own message as text, never as markup", async () => {
    const error = new GibError("validation", "x", { gibMessage: "Geçersiz <img src=x onerror=alert(1)> değer" });
    await renderInRouter(() => <GibErrorState error={error} onRetry={() => {}} title="Yüklenemedi" />);
    expect(screen.getByText("GİB’in mesajı: Geçersiz <img src=x onerror=alert(1)> değer")).toBeTruthy();
    expect(document.querySelector("img")).toBeNull();
  });
});
