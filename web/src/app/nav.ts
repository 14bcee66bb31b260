// The sections of the sidebar.
import { FilePlus, FileText, Package, Settings, Users, type LucideIcon } from "lucide-react";
import { McpLogo } from "@korvane/ui";
import type { ComponentType } from "react";
import { shortcutHint } from "../native/platform";

export type SectionPath = "/faturalar" | "/yeni" | "/musteriler" | "/hizmetler" | "/mcp" | "/ayarlar";

export interface NavSection {
  /** The key that opens the section with the shortcut modifier. */
  key: string;
  label: string;
  /** The hint shown beside the label. */
  shortcut: string;
  to: SectionPath;
  icon: LucideIcon | ComponentType<{ size?: number; "aria-hidden"?: boolean | "true" }>;
}

export const NAV_SECTIONS: readonly NavSection[] = [
  { key: "1", label: "Faturalar", shortcut: shortcutHint("1"), to: "/faturalar", icon: FileText },
  { key: "2", label: "Yeni fatura", shortcut: shortcutHint("N"), to: "/yeni", icon: FilePlus },
  { key: "3", label: "Müşteriler", shortcut: shortcutHint("3"), to: "/musteriler", icon: Users },
  { key: "4", label: "Hizmetler", shortcut: shortcutHint("4"), to: "/hizmetler", icon: Package },
  { key: "5", label: "MCP", shortcut: shortcutHint("5"), to: "/mcp", icon: McpLogo },
  { key: "6", label: "Ayarlar", shortcut: shortcutHint(","), to: "/ayarlar", icon: Settings },
];

/** Whether the location is the path or lies below it. */
export function isPathActive(pathname: string, path: string): boolean {
  return pathname === path || pathname.startsWith(`${path}/`);
}
