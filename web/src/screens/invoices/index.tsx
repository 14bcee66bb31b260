// The invoice screens for the route table. The list is the start screen and stays in the first
// load; the detail pane, with its preview and signing, is fetched the first time it opens.
import { EmptyState } from "@korvane/ui";
import { lazy, Suspense } from "react";

export { InvoiceListPage } from "./list-page";
export { InvoiceAmount } from "./invoice-amount";

const DetailPage = lazy(() => import("./detail-page").then((module) => ({ default: module.InvoiceDetailPage })));

export function InvoiceDetailPage({ ettn }: { ettn: string }) {
  return (
    <Suspense fallback={<div role="status" aria-label="Yükleniyor" />}>
      <DetailPage ettn={ettn} />
    </Suspense>
  );
}

export function InvoicePlaceholder() {
  return (
    <EmptyState title="Bir fatura seç">
      Listeden bir faturaya tıkla ya da ok tuşlarıyla seçip Enter’a bas. Önizleme, SMS onayı ve PDF burada açılır.
    </EmptyState>
  );
}
