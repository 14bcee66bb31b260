// The portal calls of an import scan for one company, and the connection test of the settings
// screen, both through the session manager so the user's own portal work is served first.
import type { QueryClient } from "@tanstack/react-query";
import type { ImportAccountApi } from "../import/scan";
import type { PortalClient } from "../portal/client";
import type { AccountRef, SessionManager } from "../portal/session-manager";

export interface ImportPortalDeps {
  runner: SessionManager;
  client: Pick<PortalClient, "getDrafts" | "getInvoiceDetail">;
  /** Fetched details are also put here, so opening such an invoice later needs no request. */
  queryCache?: QueryClient;
}

export function importAccountApi({ runner, client, queryCache }: ImportPortalDeps, account: AccountRef): ImportAccountApi {
  return {
    list: (range, signal) =>
      runner.run(account, (session) => client.getDrafts(session, range.start, range.end, { signal }), {
        background: true,
        signal,
      }),
    async detail(ettn, signal) {
      const detail = ((await runner.run(account, (session) => client.getInvoiceDetail(session, ettn), {
        background: true,
        signal,
      })) ?? null) as unknown;
      queryCache?.setQueryData(["invoice-detail", account.key, ettn], detail);
      return detail;
    },
  };
}

/**
 * Proves that the account's user code and password get into the portal now. A session lingers
 * after every job and a job on an open session sends nothing, so the open session is ended first
 * and the test job logs in afresh with the credentials as they are at that moment.
 */
export async function testGibConnection(runner: SessionManager, account: AccountRef, signal?: AbortSignal): Promise<void> {
  await runner.close();
  await runner.run(account, async () => {}, signal ? { signal } : {});
}
