// The navigation actions shared by the palette, the shortcuts and the invoice list.
import { useQueryClient } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { toast } from "@korvane/ui";
import { useCallback, useMemo, useRef } from "react";
import { findLastMonthInvoice, rowText } from "../invoice/invoice-list";
import { invoicesQuery, useGibAccount } from "../portal/runner";
import { toastGibError } from "../portal/catalog";
import { useRequireCredentials } from "../guard";
import { useStore } from "../store";
import type { SectionPath } from "./nav";

export interface AppActions {
  goTo(path: SectionPath): void;
  newInvoice(): void;
  reissueLastMonth(): Promise<void>;
}

export function useAppActions(): AppActions {
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const store = useStore();
  const requireCredentials = useRequireCredentials();
  const account = useGibAccount(store);
  const { resetInvoiceForm } = store;

  const goTo = useCallback((path: SectionPath) => void navigate({ to: path }), [navigate]);

  const newInvoice = useCallback(() => {
    resetInvoiceForm();
    void navigate({ to: "/yeni" });
  }, [navigate, resetInvoiceForm]);

  // The retry action of the failure toast runs the newest version of this function.
  const reissueRef = useRef<() => Promise<void>>(async () => {});
  const reissueLastMonth = useCallback(async () => {
    if (!requireCredentials()) return;
    const id = toast.loading("Geçen ayın faturaları GİB’den alınıyor…");
    try {
      const found = await findLastMonthInvoice(
        (range) => queryClient.fetchQuery(invoicesQuery(account, range)),
        new Date(),
      );
      if (found) {
        toast.dismiss(id);
        void navigate({ to: "/yeni", search: { kaynak: rowText(found.ettn) } });
      } else {
        void navigate({ to: "/faturalar" });
        toast("Geçen ay kesilen fatura yok", {
          id,
          description: "Tekrar kesmek istediğin faturayı listeden aç ve Tekrar kes’e bas.",
        });
      }
    } catch (error) {
      toastGibError(error, {
        id,
        openSettings: () => void navigate({ to: "/ayarlar" }),
        retry: () => void reissueRef.current(),
      });
    }
  }, [requireCredentials, queryClient, account, navigate]);
  reissueRef.current = reissueLastMonth;

  return useMemo(() => ({ goTo, newInvoice, reissueLastMonth }), [goTo, newInvoice, reissueLastMonth]);
}
