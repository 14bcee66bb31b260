// Every route of the window, its redirects and its search parameters. Each screen is a module of
// its own under ../screens/<folder>/index.tsx, fetched the first time its route renders.
import {
  Navigate,
  createRootRoute,
  createRoute,
  createRouter,
  lazyRouteComponent,
  redirect,
} from "@tanstack/react-router";
import type { ComponentType, ReactNode } from "react";
import { MissingScreen } from "./missing-screen";
import { AppShell } from "./shell";

type ScreenModule = Record<string, ComponentType<never>>;
const screenModules = import.meta.glob<ScreenModule>("../screens/*/index.tsx");

/** The screen's lazily loaded component, or an honest empty state while its module does not exist. */
function screen<P extends object = object>(folder: string, exportName: string, title: string): (props: P) => ReactNode {
  const load = screenModules[`../screens/${folder}/index.tsx`];
  if (!load) return () => <MissingScreen title={title} />;
  return lazyRouteComponent(load, exportName) as unknown as (props: P) => ReactNode;
}

/**
 * Every start lands on the invoice list: fetching its module while the frame starts saves the
 * round trip that its first render would otherwise wait for.
 */
export function preloadFirstScreen(): void {
  void screenModules["../screens/invoices/index.tsx"]?.().catch(() => {});
}

const InvoiceListPage = screen("invoices", "InvoiceListPage", "Faturalar");
const InvoicePlaceholder = screen("invoices", "InvoicePlaceholder", "Faturalar");
const InvoiceDetailPage = screen<{ ettn: string }>("invoices", "InvoiceDetailPage", "Faturalar");
const NewInvoicePage = screen("editor", "NewInvoicePage", "Yeni fatura");
const CustomersPage = screen("customers", "CustomersPage", "Müşteriler");
const ServicesPage = screen("services", "ServicesPage", "Hizmetler");
const McpPage = screen("mcp", "McpPage", "MCP");
const SettingsPage = screen("settings", "SettingsPage", "Ayarlar");

const rootRoute = createRootRoute({
  component: AppShell,
  notFoundComponent: () => <Navigate to="/faturalar" replace />,
});

const indexRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: "/",
  beforeLoad: () => {
    throw redirect({ to: "/faturalar", replace: true });
  },
});

const invoicesRoute = createRoute({ getParentRoute: () => rootRoute, path: "/faturalar", component: InvoiceListPage });

const invoicesIndexRoute = createRoute({ getParentRoute: () => invoicesRoute, path: "/", component: InvoicePlaceholder });

export const invoiceDetailRoute = createRoute({
  getParentRoute: () => invoicesRoute,
  path: "$ettn",
  component: function InvoiceDetailRoute() {
    const { ettn } = invoiceDetailRoute.useParams();
    return <InvoiceDetailPage ettn={ettn} />;
  },
});

export interface NewInvoiceSearch {
  /** ETTN of a portal invoice to load into the form. */
  kaynak?: string;
  /** Id of a saved customer to start an invoice for. */
  musteri?: string;
}

function textParam(value: unknown): string | undefined {
  if (typeof value === "string") return value;
  if (typeof value === "number" && Number.isFinite(value)) return String(value);
  return undefined;
}

// Both keys are always named: a value that is dropped must also hide the raw one the root route
// passes on.
export function parseNewInvoiceSearch(raw: Record<string, unknown>): NewInvoiceSearch {
  return { kaynak: textParam(raw.kaynak), musteri: textParam(raw.musteri) };
}

export const newInvoiceRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: "/yeni",
  validateSearch: parseNewInvoiceSearch,
  component: NewInvoicePage,
});

const customersRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: "/musteriler",
  beforeLoad: ({ location }) => {
    if ((location.search as Record<string, unknown>).sekme === "hizmetler") {
      throw redirect({ to: "/hizmetler", replace: true });
    }
  },
  component: CustomersPage,
});

const servicesRoute = createRoute({ getParentRoute: () => rootRoute, path: "/hizmetler", component: ServicesPage });
const mcpRoute = createRoute({ getParentRoute: () => rootRoute, path: "/mcp", component: McpPage });
const settingsRoute = createRoute({ getParentRoute: () => rootRoute, path: "/ayarlar", component: SettingsPage });

export const routeTree = rootRoute.addChildren([
  indexRoute,
  invoicesRoute.addChildren([invoicesIndexRoute, invoiceDetailRoute]),
  newInvoiceRoute,
  customersRoute,
  servicesRoute,
  mcpRoute,
  settingsRoute,
]);

export function createAppRouter(options: Omit<Parameters<typeof createRouter>[0], "routeTree"> = {}) {
  return createRouter({ routeTree, ...options });
}

export const appRouter = createAppRouter();

declare module "@tanstack/react-router" {
  interface Register {
    router: typeof appRouter;
  }
}
