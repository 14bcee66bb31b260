// The window's frame around every screen: the guard and the import offer outside, then the
// sidebar, the routed screen on its panel and the command palette.
import { sidebarPanelStyles, toast } from "@korvane/ui";
import { typographyTokens } from "@korvane/ui/tokens.stylex.ts";
import * as stylex from "@stylexjs/stylex";
import { Outlet, useRouter } from "@tanstack/react-router";
import { Suspense, lazy, useEffect, useState } from "react";
import { CredentialsGuard, useRequireCredentials } from "../guard";
import { ImportFromGIBProvider } from "../import-run/provider";
import { useStore } from "../store";
import { useGibIdentitySync, useResetFormOnCompanySwitch } from "./company-sync";
import { DRAG_REGION, frameStyles } from "./frame-layout";
import { useShortcuts } from "./shortcuts";
import { AppSidebar } from "./sidebar";

const styles = stylex.create({
  main: {
    // Clipped rather than hidden: a hidden overflow can still be scrolled by a row or field brought
    // into view, and the whole screen would shift under its header.
    overflow: "clip",
    outline: "none",
  },
  // Out of sight until the keyboard reaches it, then over the sidebar's top.
  skip: {
    position: "absolute",
    insetInlineStart: 8,
    top: 8,
    zIndex: 60,
    paddingBlock: 6,
    paddingInline: 12,
    borderRadius: 8,
    backgroundColor: "var(--background)",
    color: "var(--foreground)",
    fontSize: typographyTokens.textSm,
    textDecoration: "none",
    outlineColor: "var(--ring)",
    outlineStyle: "solid",
    outlineWidth: 2,
    transform: { default: "translateY(calc(-100% - 16px))", ":focus": "none" },
  },
});

export const MAIN_CONTENT_ID = "icerik";

// The palette's list widget is fetched when it first opens, not with the first screen; once
// fetched it stays mounted so that it can animate closed.
const CommandPalette = lazy(() => import("./command-palette").then((module) => ({ default: module.CommandPalette })));

export const STORAGE_ERROR_TOAST_ID = "storage-error";

// The store keeps the companies in memory when local storage refuses them; the user must know
// until a later write succeeds.
function useStorageErrorToast(): void {
  const { storageError } = useStore();
  useEffect(() => {
    if (storageError) toast.error(storageError, { id: STORAGE_ERROR_TOAST_ID, duration: Infinity });
    else toast.dismiss(STORAGE_ERROR_TOAST_ID);
  }, [storageError]);
}

export function AppLayout() {
  const [paletteOpen, setPaletteOpen] = useState(false);
  const [paletteWanted, setPaletteWanted] = useState(false);
  if (paletteOpen && !paletteWanted) setPaletteWanted(true);
  useShortcuts(setPaletteOpen);
  useResetFormOnCompanySwitch();
  useGibIdentitySync();
  useStorageErrorToast();
  return (
    <div {...DRAG_REGION} {...stylex.props(frameStyles.layout)}>
      <a
        href={`#${MAIN_CONTENT_ID}`}
        onClick={(event) => {
          // The router owns the address; the link only moves the focus past the sidebar.
          event.preventDefault();
          document.getElementById(MAIN_CONTENT_ID)?.focus();
        }}
        {...stylex.props(styles.skip)}
      >
        İçeriğe geç
      </a>
      <AppSidebar onOpenPalette={() => setPaletteOpen(true)} />
      <main id={MAIN_CONTENT_ID} tabIndex={-1} {...stylex.props(sidebarPanelStyles.panel, styles.main)}>
        <Outlet />
      </main>
      {paletteWanted && (
        <Suspense fallback={null}>
          <CommandPalette open={paletteOpen} onOpenChange={setPaletteOpen} />
        </Suspense>
      )}
    </div>
  );
}

// The import asks the guard before a scan and holds its offer back while the editor is open.
function ImportLayer() {
  const requireCredentials = useRequireCredentials();
  const router = useRouter();
  return (
    <ImportFromGIBProvider requireCredentials={requireCredentials} currentPath={() => router.state.location.pathname}>
      <AppLayout />
    </ImportFromGIBProvider>
  );
}

export function AppShell() {
  return (
    <CredentialsGuard>
      <ImportLayer />
    </CredentialsGuard>
  );
}
