// The one query cache of the window: portal data is never fetched twice by itself, and failures
// surface as the portal error toast unless the screen shows them itself.
import { MutationCache, QueryCache, QueryClient } from "@tanstack/react-query";
import { toastGibError } from "../portal/catalog";

declare module "@tanstack/react-query" {
  interface Register {
    queryMeta: { onError?: boolean };
  }
}

export function createAppQueryClient(openSettings: () => void): QueryClient {
  const client: QueryClient = new QueryClient({
    queryCache: new QueryCache({
      onError: (error, query) => {
        if (query.meta?.onError !== true) return;
        toastGibError(error, {
          openSettings,
          retry: () => void client.refetchQueries({ queryKey: query.queryKey, exact: true }),
        });
      },
    }),
    mutationCache: new MutationCache({ onError: (error) => void toastGibError(error, { openSettings }) }),
    defaultOptions: { queries: { retry: false } },
  });
  return client;
}
