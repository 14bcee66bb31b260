import { QueryClient } from "@tanstack/react-query";
import { describe, expect, it } from "vitest";
import type { PortalSession } from "./client";
import { createGibRunner, createPortalQueries, fetchQueryInForeground, waitingQueryKeys } from "./runner";
import type { AccountRef } from "./session-manager";

const session: PortalSession = { token: "t", cookies: [], baseUrl: "b" };
const account: AccountRef = { key: "u", credentials: async () => ({ username: "u", password: "p" }) };

describe("runner", () => {
  it("returns the session when the identity read fails and tells listeners none", async () => {
    const seen: unknown[] = [];
    const { runner, onGibIdentity } = createGibRunner({
      login: async () => session,
      logout: async () => {},
      forceLogout: async () => {},
      getUserInfo: async () => Promise.reject(new Error("no")),
    });
    const listener = (user: string, identity: unknown) => void seen.push([user, identity]);
    onGibIdentity(listener);
    onGibIdentity(listener);
    expect(await runner.run(account, async (s) => s.token)).toBe("t");
    expect(seen).toEqual([["u", undefined]]);
    await runner.quit();
  });

  it("moves a waiting background detail ahead of other background work", async () => {
    const order: string[] = [];
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    const { runner } = createGibRunner({
      login: async () => session,
      logout: async () => {},
      forceLogout: async () => {},
      getUserInfo: async () => ({ name: "", taxID: "", taxOffice: "" }),
    });
    const queries = createPortalQueries({
      runner,
      client: {
        getTaxpayer: async () => undefined,
        getDrafts: async () => [],
        getInvoiceHTML: async () => "",
        getInvoiceDetail: async (_s, ettn) => {
          order.push(`detail ${ettn}`);
          return { ettn };
        },
      },
    });
    const cache = new QueryClient();
    const blocking = runner.run(account, () => gate);
    const otherBackground = runner.run(account, async () => void order.push("other background"), { background: true });
    const prefetch = cache.prefetchQuery(queries.invoiceDetailQuery(account, "e1", true));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(waitingQueryKeys.size).toBe(1);
    const foreground = fetchQueryInForeground(cache, queries.invoiceDetailQuery(account, "e1"));
    await new Promise((resolve) => setTimeout(resolve, 0));
    release();
    expect(await foreground).toEqual({ ettn: "e1" });
    await Promise.all([blocking, prefetch, otherBackground]);
    expect(order).toEqual(["detail e1", "other background"]);
    expect(waitingQueryKeys.size).toBe(0);
    await runner.quit();
  });

  // A foreground job (the next draft of an agent's batch) submitted while the list's first week is
  // being read: a first load keeps the whole period in one job and counts its weeks for the
  // progress banner; a list read again lets the job in between its weeks and shows no banner.
  it.each([
    {
      load: "a first load",
      order: ["week 21/12/2026", "week 14/12/2026", "week 07/12/2026", "week 30/11/2026", "create"],
      progress: { done: 5, total: 5 },
    },
    {
      load: "a list read again",
      order: ["week 21/12/2026", "create", "week 14/12/2026", "week 07/12/2026", "week 30/11/2026"],
      progress: undefined,
    },
  ])("$load and a job asked for meanwhile", async ({ load, order: expected, progress }) => {
    const order: string[] = [];
    let gate: Promise<void> | undefined;
    let release = () => {};
    const { runner } = createGibRunner({
      login: async () => session,
      logout: async () => {},
      forceLogout: async () => {},
      getUserInfo: async () => ({ name: "", taxID: "", taxOffice: "" }),
    });
    const queries = createPortalQueries({
      runner,
      client: {
        getTaxpayer: async () => undefined,
        getDrafts: async (_s, from) => {
          order.push(`week ${from}`);
          await gate;
          return [];
        },
        getInvoiceHTML: async () => "",
        getInvoiceDetail: async () => ({}),
      },
      today: () => new Date(2026, 11, 27),
      storage: () => undefined,
    });
    const cache = new QueryClient();
    const list = queries.invoicesQuery(account, { start: "01/12/2026", end: "31/12/2026" });
    const range = { start: "01/12/2026", end: "31/12/2026" };
    if (load === "a list read again") {
      await cache.fetchQuery(list);
      cache.removeQueries({ queryKey: queries.invoicesProgressKey(account, range) });
      order.length = 0;
    }
    gate = new Promise<void>((resolve) => (release = resolve));
    const reading = cache.fetchQuery({ ...list, staleTime: 0 });
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(order).toEqual(["week 21/12/2026"]);
    const create = runner.run(account, async () => void order.push("create"));
    release();
    await Promise.all([reading, create]);
    expect(order).toEqual(expected);
    expect(cache.getQueryData(queries.invoicesProgressKey(account, range))).toEqual(progress);
    await runner.quit();
  });
});
