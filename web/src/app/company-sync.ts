// Two hooks of the layout that keep the screens in step with the companies: a switch of company
// closes what belonged to the other one, and the portal identity learned at a login is stored with
// every company of that user code.
import { useLocation, useNavigate } from "@tanstack/react-router";
import { useEffect, useRef } from "react";
import { onGibIdentity } from "../portal/runner";
import type { GibIdentity } from "../records";
import { useStore } from "../store";

export function useResetFormOnCompanySwitch(): void {
  const { activeEntityId, resetInvoiceForm } = useStore();
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const previous = useRef(activeEntityId);
  const path = useRef(pathname);
  path.current = pathname;

  useEffect(() => {
    if (previous.current === activeEntityId) return;
    previous.current = activeEntityId;
    resetInvoiceForm();
    // An invoice of the other company must not stay open.
    if (path.current.startsWith("/faturalar/")) void navigate({ to: "/faturalar" });
  }, [activeEntityId, resetInvoiceForm, navigate]);
}

export function sameGibIdentity(a: GibIdentity | undefined, b: GibIdentity): boolean {
  return a !== undefined && a.name === b.name && a.taxID === b.taxID && a.taxOffice === b.taxOffice;
}

export function useGibIdentitySync(): void {
  const { entities, updateEntity } = useStore();
  // Logins that run long report late: they must see the companies as they are then.
  const current = useRef({ entities, updateEntity });
  current.current = { entities, updateEntity };

  useEffect(
    () =>
      onGibIdentity((username, identity) => {
        if (!identity) return;
        const code = username.trim();
        for (const entity of current.current.entities) {
          if (entity.creds.username.trim() !== code || sameGibIdentity(entity.gibIdentity, identity)) continue;
          current.current.updateEntity(entity.id, (e) => ({ ...e, gibIdentity: { ...identity } }));
        }
      }),
    [],
  );
}
