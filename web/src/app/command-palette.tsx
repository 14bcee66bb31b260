// The command palette: new invoices, the sections, the other companies and the other palettes.
import {
  CommandDialog,
  CommandEmpty,
  CommandGroup,
  CommandInput,
  CommandItem,
  CommandList,
  CommandSeparator,
  CommandShortcut,
  PALETTES,
  PALETTE_LABELS,
  setPalette,
  usePalette,
} from "@korvane/ui";
import { Building2, Copy, Download, FilePlus, Palette as PaletteIcon } from "lucide-react";
import { Fragment, type ReactNode } from "react";
import { useStore } from "../store";
import { useAppActions } from "./actions";
import { commandFilter } from "./command-filter";
import { NAV_SECTIONS } from "./nav";
import { shortcutHint } from "../native/platform";
import { useImportFromGIB } from "../import-run/provider";

interface PaletteEntry {
  id: string;
  label: ReactNode;
  /** The text the query is matched against; the label's text unless given. */
  value: string;
  keywords?: string[];
  icon?: ReactNode;
  shortcut?: string;
  run: () => void;
}

interface PaletteGroup {
  heading: string;
  entries: PaletteEntry[];
}

export interface CommandPaletteProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

export function CommandPalette({ open, onOpenChange }: CommandPaletteProps) {
  const { newInvoice, reissueLastMonth, goTo } = useAppActions();
  const { entities, activeEntityId, setActiveEntityId } = useStore();
  const openImportDialog = useImportFromGIB();
  const palette = usePalette();

  const invoiceEntries: PaletteEntry[] = [
    {
      id: "new-invoice",
      label: "Yeni fatura",
      value: "Yeni fatura",
      keywords: ["kes", "oluştur", "taslak"],
      icon: <FilePlus aria-hidden="true" />,
      shortcut: shortcutHint("N"),
      run: newInvoice,
    },
    {
      id: "reissue",
      label: "Geçen ayın faturasını tekrar kes",
      value: "Geçen ayın faturasını tekrar kes",
      keywords: ["kopyala", "aylık", "tekrarla"],
      icon: <Copy aria-hidden="true" />,
      run: () => void reissueLastMonth(),
    },
    {
      id: "import",
      label: "Faturalardan içe aktar",
      value: "Faturalardan içe aktar",
      keywords: ["müşteri", "hizmet", "eski", "içe aktar", "al", "gib"],
      icon: <Download aria-hidden="true" />,
      run: openImportDialog,
    },
  ];

  const groups: PaletteGroup[] = [
    { heading: "Fatura", entries: invoiceEntries },
    {
      heading: "Git",
      entries: NAV_SECTIONS.filter((section) => section.to !== "/yeni").map((section) => {
        const Icon = section.icon;
        return {
          id: `go ${section.to}`,
          label: section.label,
          value: section.label,
          icon: <Icon aria-hidden="true" />,
          shortcut: section.shortcut,
          run: () => goTo(section.to),
        };
      }),
    },
  ];
  const others = entities.filter((entity) => entity.id !== activeEntityId);
  if (others.length > 0) {
    groups.push({
      heading: "Şirket değiştir",
      entries: others.map((entity) => ({
        id: `company ${entity.id}`,
        label: entity.name,
        value: `${entity.name} ${entity.id}`,
        keywords: ["şirket", "firma", entity.companyInfo.name],
        icon: <Building2 aria-hidden="true" />,
        run: () => setActiveEntityId(entity.id),
      })),
    });
  }
  groups.push({
    heading: "Renk paletini değiştir",
    entries: PALETTES.filter((p) => p !== palette).map((p) => ({
      id: `palette ${p}`,
      label: PALETTE_LABELS[p],
      value: PALETTE_LABELS[p],
      keywords: ["renk paletini değiştir", "palet", "tema", "görünüm"],
      icon: <PaletteIcon aria-hidden="true" />,
      run: () => setPalette(p),
    })),
  });

  const choose = (entry: PaletteEntry) => {
    onOpenChange(false);
    entry.run();
  };

  return (
    // The list's own Ctrl+N/J/P/K moves would take the window's Ctrl+K and Ctrl+N away while the palette is open.
    <CommandDialog open={open} onOpenChange={onOpenChange} commandProps={{ filter: commandFilter, vimBindings: false }}>
      <CommandInput placeholder="Ne yapmak istiyorsun?" />
      <CommandList>
        <CommandEmpty>Sonuç yok</CommandEmpty>
        {groups.map((group, index) => (
          <Fragment key={group.heading}>
            {index > 0 && <CommandSeparator />}
            <CommandGroup heading={group.heading}>
              {group.entries.map((entry) => (
                <CommandItem
                  key={entry.id}
                  value={entry.value}
                  {...(entry.keywords ? { keywords: entry.keywords } : {})}
                  onSelect={() => choose(entry)}
                >
                  {entry.icon}
                  {entry.label}
                  {entry.shortcut && <CommandShortcut>{entry.shortcut}</CommandShortcut>}
                </CommandItem>
              ))}
            </CommandGroup>
          </Fragment>
        ))}
      </CommandList>
    </CommandDialog>
  );
}
