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
});
