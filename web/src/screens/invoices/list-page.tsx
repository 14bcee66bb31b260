// The invoice list: the period's portal invoices beside the routed detail, read week by week.
import {
  Badge,
  Button,
  EmptyState,
  Kbd,
  ListDetailLayout,
  Progress,
  Screen,
  SearchableList,
  Tooltip,
  TooltipContent,
  TooltipTrigger,
  matchesSearch,
  useListSelection,
} from "@korvane/ui";
import { spacingTokens, typographyTokens } from "@korvane/ui/tokens.stylex.ts";
import * as stylex from "@stylexjs/stylex";
import { skipToken, useQuery } from "@tanstack/react-query";
import { Outlet, useNavigate, useParams } from "@tanstack/react-router";
import { RefreshCw } from "lucide-react";
import { Suspense, useEffect, useMemo, useRef, useState } from "react";
import { invoiceStatus, matchesStatusFilter, rowText, type StatusFilterValue } from "../../invoice/invoice-list";
import { gibErrorText, toastGibError } from "../../portal/catalog";
import type { PortalInvoiceRow } from "../../portal/commands";
import { invoicesProgressKey, invoicesQuery, useGibAccount } from "../../portal/runner";
import { createWeekCache } from "../../portal/week-cache";
import { useAppActions } from "../../app/actions";
import { GibErrorState } from "../../guard";
import { useStore } from "../../store";
import { InvoiceAmount } from "./invoice-amount";
import { hasModifier } from "./keys";
import { shortcutHint } from "../../native/platform";
import { PeriodPicker, StatusSelect } from "./period-picker";
import { rowSubtitle, rowTitle } from "./row-text";

const styles = stylex.create({
  column: { display: "flex", flexDirection: "column", minHeight: "100%" },
  banner: {
    display: "grid",
    gap: spacingTokens.space2,
    margin: spacingTokens.space3,
    marginBottom: 0,
    padding: spacingTokens.space3,
    borderRadius: "var(--radius)",
    backgroundColor: "var(--muted)",
    fontSize: typographyTokens.textXs,
    color: "var(--muted-foreground)",
  },
  bannerText: { margin: 0 },
  // The progress floats at the foot of the pane instead of above the rows: when the fetch ends and it goes,
  // no row moves, so a click made a moment before still lands on the invoice it was aimed at.
  progress: {
    position: "sticky",
    bottom: spacingTokens.space3,
    zIndex: 1,
    marginBottom: spacingTokens.space3,
    boxShadow: "var(--panel-shadow)",
  },
  loading: { display: "grid", gap: spacingTokens.space3, padding: spacingTokens.space4 },
  loadingRow: { display: "grid", gap: 6 },
  bar: { height: ".75rem", borderRadius: 4, backgroundColor: "var(--muted)" },
  barShort: { width: "60%" },
  spinning: { animationName: stylex.keyframes({ to: { transform: "rotate(360deg)" } }), animationDuration: "1s", animationIterationCount: "infinite", animationTimingFunction: "linear" },
});

interface ListEntry {
  id: string;
  invoice: PortalInvoiceRow;
}

function LoadingRows() {
  return (
    <div role="status" aria-label="Faturalar yükleniyor" {...stylex.props(styles.loading)}>
      {[0, 1, 2, 3, 4].map((index) => (
        <div key={index} {...stylex.props(styles.loadingRow)}>
          <div {...stylex.props(styles.bar)} />
          <div {...stylex.props(styles.bar, styles.barShort)} />
        </div>
      ))}
    </div>
  );
}

const matchesEntry = (entry: ListEntry, query: string) =>
  matchesSearch(query, rowTitle(entry.invoice), rowText(entry.invoice.belgeNumarasi), rowText(entry.invoice.aliciVknTckn));

// Set once, when the first screen of a start has been painted: the start-up benchmark reads it.
const LIST_PAINTED_MARK = "korvane:invoice-list-painted";

function useListPaintedMark() {
  useEffect(() => {
    if (performance.getEntriesByName(LIST_PAINTED_MARK).length > 0) return;
    const frame = requestAnimationFrame(() => {
      if (performance.getEntriesByName(LIST_PAINTED_MARK).length === 0) performance.mark(LIST_PAINTED_MARK);
    });
    return () => cancelAnimationFrame(frame);
  }, []);
}

export function InvoiceListPage() {
  useListPaintedMark();
  const store = useStore();
  const { hasCredentials, invoiceDateRange, setInvoiceDateRange } = store;
  const account = useGibAccount(store);
  const navigate = useNavigate();
  const { newInvoice } = useAppActions();
  const [status, setStatus] = useState<StatusFilterValue>("tumu");
  const [search, setSearch] = useState("");
  // A row is shown chosen only once the user chose one or the route opened one: before that the detail says
  // that nothing is chosen, and no row may look chosen beside it.
  const [chosen, setChosen] = useState(false);
  const params = useParams({ strict: false }) as { ettn?: string };

  const list = useQuery({ ...invoicesQuery(account, invoiceDateRange), enabled: hasCredentials });
  const progress = useQuery<{ done: number; total: number }>({
    queryKey: invoicesProgressKey(account, invoiceDateRange),
    queryFn: skipToken,
  });
  const fetching = list.fetchStatus === "fetching";
  const rows = list.data;

  const entries = useMemo<ListEntry[]>(
    () =>
      (rows ?? [])
        .filter((row) => rowText(row.ettn) !== "")
        .filter((row) => matchesStatusFilter(row, status))
        .map((row) => ({ id: rowText(row.ettn), invoice: row })),
    [rows, status],
  );
  const selection = useListSelection(entries, search, matchesEntry);
  const routed = params.ettn ? selection.visible.find((entry) => entry.id === params.ettn) : undefined;
  const select = selection.select;
  const routedId = routed?.id;
  // The routed invoice becomes the selected row when the route changes; arrow keys move freely after.
  useEffect(() => {
    if (routedId) select(routedId);
  }, [routedId]);

  const refetch = list.refetch;
  const fetchAgain = async () => {
    const result = await refetch();
    if (result.error && (result.data?.length ?? 0) > 0) {
      toastGibError(result.error, {
        openSettings: () => void navigate({ to: "/ayarlar" } as never),
        retry: () => void fetchAgain(),
      });
    }
  };
  const refresh = () => {
    if (!hasCredentials || fetching) return;
    createWeekCache(account.key).clear();
    void fetchAgain();
  };
  const refreshRef = useRef(refresh);
  refreshRef.current = refresh;
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.defaultPrevented || event.altKey || event.shiftKey || !hasModifier(event)) return;
      if (event.key.toLowerCase() !== "r") return;
      event.preventDefault();
      refreshRef.current();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, []);

  const toolbar = (
    <>
      <PeriodPicker value={invoiceDateRange} onChange={setInvoiceDateRange} />
      <StatusSelect value={status} onChange={setStatus} />
    </>
  );
  const actions = (
    <>
      <Tooltip>
        <TooltipTrigger
          render={
            <Button
              variant="ghost"
              size="icon"
              aria-label="Yenile"
              disabled={!hasCredentials || fetching}
              onClick={refresh}
            />
          }
        >
          <RefreshCw size={16} aria-hidden="true" {...stylex.props(fetching && styles.spinning)} />
        </TooltipTrigger>
        <TooltipContent>
          Yenile <Kbd>{shortcutHint("R")}</Kbd>
        </TooltipContent>
      </Tooltip>
      <Button onClick={newInvoice}>Yeni fatura</Button>
    </>
  );

  if (!hasCredentials) {
    return (
      <Screen title="Faturalar" toolbar={toolbar} actions={actions}>
        <EmptyState
          title="GİB hesabı bağlı değil"
          action={<Button onClick={() => void navigate({ to: "/ayarlar" } as never)}>Ayarlar’a git</Button>}
        >
          Faturalarını görmek için Ayarlar’da e-Arşiv portalı kullanıcı kodunu ve şifreni gir.
        </EmptyState>
      </Screen>
    );
  }

  let content;
  if (!rows?.length && list.isError && !fetching) {
    content = <GibErrorState error={list.error} title="Faturalar alınamadı" onRetry={refresh} />;
  } else if (rows === undefined || (rows.length === 0 && fetching)) {
    content = <LoadingRows />;
  } else if (rows.length === 0) {
    content = (
      <EmptyState title="Bu aralıkta fatura yok" action={<Button onClick={newInvoice}>Yeni fatura</Button>}>
        Başka bir tarih aralığı seç ya da yeni bir fatura kes.
      </EmptyState>
    );
  } else {
    content = (
      <SearchableList
        label="Faturalar"
        query={search}
        onQueryChange={setSearch}
        visible={selection.visible}
        selected={chosen || routed ? selection.selected : null}
        onSelect={(id) => {
          setChosen(true);
          selection.select(id);
        }}
        onOpen={(entry) => void navigate({ to: "/faturalar/$ettn", params: { ettn: entry.id } } as never)}
        openHint="aç"
        openOnClick
        searchPlaceholder="Müşteri, fatura no ya da VKN ara"
        row={(entry) => {
          const state = invoiceStatus(entry.invoice);
          return {
            title: rowTitle(entry.invoice),
            subtitle: rowSubtitle(entry.invoice),
            trailing: <InvoiceAmount row={entry.invoice} />,
            aside: <Badge variant={state.variant}>{state.label}</Badge>,
          };
        }}
      />
    );
  }

  const done = progress.data?.done ?? 0;
  const total = progress.data?.total ?? 0;
  const showProgress = fetching && total > 1 && done < total;
  const partial = !fetching && list.isError && (rows?.length ?? 0) > 0;

  return (
    <Screen title="Faturalar" toolbar={toolbar} actions={actions} scroll={false}>
      <ListDetailLayout
        storageKey="faturalar-list-width"
        defaultListWidth={360}
        list={
          <div {...stylex.props(styles.column)}>
            {partial && (
              <div role="alert" {...stylex.props(styles.banner)} data-slot="invoice-partial">
                <p {...stylex.props(styles.bannerText)}>
                  {"Liste eksik: GİB bazı haftaları vermedi. "}
                  {gibErrorText(list.error)}
                </p>
                <div>
                  <Button variant="outline" onClick={() => void fetchAgain()}>
                    Tekrar dene
                  </Button>
                </div>
              </div>
            )}
            {content}
            {showProgress && (
              <div {...stylex.props(styles.banner, styles.progress)} data-slot="invoice-progress">
                <Progress label="Faturalar GİB’den alınıyor" value={done} max={total} valueText={`${done}/${total} hafta`} />
                <p {...stylex.props(styles.bannerText)}>
                  GİB faturaları haftalık veriyor, bu yüzden uzun bir aralık biraz sürer. Liste geldikçe doluyor; geçmiş
                  haftalar bu bilgisayarda saklanır, bir dahaki sefere hemen açılır.
                </p>
              </div>
            )}
          </div>
        }
        // Without a row to choose, "Bir fatura seç" would point at nothing; an opened invoice is shown whatever the list holds.
        detail={
          params.ettn || selection.visible.length > 0 ? (
            // The detail's module comes on its first opening; while it loads only this pane waits, so the
            // list stays on screen and keeps the focus of the key that opened the invoice.
            <Suspense fallback={null}>
              <Outlet />
            </Suspense>
          ) : null
        }
      />
    </Screen>
  );
}
