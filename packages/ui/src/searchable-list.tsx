import * as stylex from "@stylexjs/stylex";
import { useEffect, useId, useRef, type ReactNode } from "react";
import { Input } from "./input.tsx";
import { Kbd } from "./kbd.tsx";
import { sx } from "./style.tsx";
import { spacingTokens, typographyTokens } from "./tokens.stylex.ts";

export interface ListRowParts {
  title: ReactNode;
  subtitle: ReactNode;
  trailing?: ReactNode;
  aside?: ReactNode;
}

export interface SearchableListProps<Row extends { id: string }> {
  label: string;
  query: string;
  onQueryChange: (query: string) => void;
  visible: readonly Row[];
  selected: Row | null;
  onSelect: (id: string) => void;
  onOpen: (row: Row) => void;
  onDelete?: (row: Row) => void;
  openHint: string;
  openOnClick?: boolean;
  row: (row: Row) => ListRowParts;
  searchPlaceholder: string;
}

const styles = stylex.create({
  root: { display: "flex", flexDirection: "column", minHeight: "100%" },
  search: {
    position: "sticky",
    top: 0,
    zIndex: 1,
    backgroundColor: "var(--background)",
    padding: spacingTokens.space3,
  },
  list: {
    display: "flex",
    flexDirection: "column",
    flexGrow: 1,
    gap: 2,
    paddingInline: spacingTokens.space2,
    paddingBottom: spacingTokens.space2,
    outline: "none",
  },
  empty: {
    textAlign: "center",
    color: "var(--muted-foreground)",
    fontSize: typographyTokens.textSm,
    paddingBlock: spacingTokens.space6,
  },
  row: {
    display: "flex",
    flexDirection: "column",
    gap: 2,
    // A row brought into view stops clear of the sticky search bar above and the key hints below.
    scrollMarginTop: "4rem",
    scrollMarginBottom: "2.5rem",
    cursor: "default",
    userSelect: "none",
    borderRadius: "var(--radius)",
    paddingBlock: spacingTokens.space2,
    paddingInline: spacingTokens.space3,
    backgroundColor: {
      default: "transparent",
      ":hover": "color-mix(in srgb, var(--muted) 60%, transparent)",
    },
  },
  rowSelected: { backgroundColor: { default: "var(--selection)", ":hover": "var(--selection)" } },
  line: { display: "flex", alignItems: "baseline", justifyContent: "space-between", gap: spacingTokens.space3, minWidth: 0 },
  lineCentred: { alignItems: "center" },
  title: {
    fontSize: typographyTokens.textSm,
    fontWeight: typographyTokens.weightMedium,
    overflow: "hidden",
    textOverflow: "ellipsis",
    whiteSpace: "nowrap",
    minWidth: 0,
  },
  trailing: { fontSize: typographyTokens.textSm, fontVariantNumeric: "tabular-nums", flexShrink: 0 },
  subtitle: {
    fontSize: typographyTokens.textXs,
    color: "var(--muted-foreground)",
    overflow: "hidden",
    textOverflow: "ellipsis",
    whiteSpace: "nowrap",
    minWidth: 0,
  },
  // A badge is taller than the subtitle's line; it is centred on that line without making the row taller.
  aside: {
    flexShrink: 0,
    display: "flex",
    alignItems: "center",
    height: "1lh",
    fontSize: typographyTokens.textXs,
    lineHeight: 1.5,
  },
  hints: {
    position: "sticky",
    bottom: 0,
    display: "flex",
    flexWrap: "wrap",
    gap: spacingTokens.space3,
    backgroundColor: "var(--background)",
    fontSize: typographyTokens.textXs,
    color: "var(--muted-foreground)",
    paddingBlock: spacingTokens.space2,
    paddingInline: spacingTokens.space4,
  },
  hint: { display: "inline-flex", alignItems: "center", gap: spacingTokens.space1 },
});

function isTextEntry(element: Element | null): boolean {
  if (!element) return false;
  const tag = element.tagName;
  return tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT";
}

/** While a dialog is open, or the list is hidden behind one, the list ignores keys. */
function listIsBlocked(list: HTMLElement): boolean {
  if (document.querySelector('[role="dialog"], [role="alertdialog"]')) return true;
  return list.closest('[aria-hidden="true"], [inert]') !== null;
}

export function SearchableList<Row extends { id: string }>({
  label,
  query,
  onQueryChange,
  visible,
  selected,
  onSelect,
  onOpen,
  onDelete,
  openHint,
  openOnClick = false,
  row,
  searchPlaceholder,
}: SearchableListProps<Row>) {
  const listId = useId();
  const listRef = useRef<HTMLDivElement>(null);
  const searchRef = useRef<HTMLInputElement>(null);
  const rowElementId = (id: string) => `${listId}-${id}`;

  useEffect(() => {
    if (!isTextEntry(document.activeElement)) listRef.current?.focus({ preventScroll: true });
  }, []);

  useEffect(() => {
    if (!selected) return;
    document.getElementById(rowElementId(selected.id))?.scrollIntoView({ block: "nearest" });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [selected?.id]);

  // The latest props, read by the one document listener below.
  const latest = useRef({ visible, selected, onSelect, onOpen, onDelete, query, onQueryChange });
  latest.current = { visible, selected, onSelect, onOpen, onDelete, query, onQueryChange };

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const list = listRef.current;
      if (!list) return;
      const target = event.target as Element | null;
      const fromList = target === list || target === document.body;
      const fromSearch = target === searchRef.current;
      if (!fromList && !fromSearch) return;
      if (event.defaultPrevented || event.isComposing || event.metaKey || event.ctrlKey || event.altKey) return;
      if (listIsBlocked(list)) return;
      const { visible: rows, selected: current, onSelect: select, onOpen: open, onDelete: remove } = latest.current;
      const index = current ? rows.findIndex((r) => r.id === current.id) : -1;
      let handled = true;
      switch (event.key) {
        case "ArrowDown": {
          const next = index === -1 ? rows[0] : rows[index + 1];
          if (next) select(next.id);
          break;
        }
        case "ArrowUp": {
          const previous = index > 0 ? rows[index - 1] : undefined;
          if (previous) select(previous.id);
          break;
        }
        case "Enter":
          if (current) open(current);
          else handled = false;
          break;
        case "Backspace":
        case "Delete":
          if (fromList && current && remove) remove(current);
          else handled = false;
          break;
        case "Escape":
          if (fromSearch && latest.current.query !== "") latest.current.onQueryChange("");
          else handled = false;
          break;
        default:
          handled = false;
      }
      if (handled) event.preventDefault();
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, []);

  return (
    <div data-slot="searchable-list" {...sx(styles.root)}>
      <div {...sx(styles.search)}>
        <Input
          ref={searchRef}
          type="search"
          value={query}
          placeholder={searchPlaceholder}
          aria-label={searchPlaceholder}
          onChange={(event) => onQueryChange(event.target.value)}
        />
      </div>
      <div
        ref={listRef}
        role="listbox"
        tabIndex={0}
        aria-label={label}
        aria-activedescendant={selected ? rowElementId(selected.id) : undefined}
        {...sx(styles.list)}
      >
        {visible.length === 0 ? (
          <div {...sx(styles.empty)}>Sonuç yok</div>
        ) : (
          visible.map((item) => {
            const parts = row(item);
            const isSelected = selected?.id === item.id;
            return (
              <div
                key={item.id}
                id={rowElementId(item.id)}
                role="option"
                aria-selected={isSelected}
                onClick={() => {
                  onSelect(item.id);
                  if (openOnClick) onOpen(item);
                }}
                onDoubleClick={openOnClick ? undefined : () => onOpen(item)}
                {...sx(styles.row, isSelected && styles.rowSelected)}
              >
                <div {...sx(styles.line)}>
                  <span {...sx(styles.title)}>{parts.title}</span>
                  {parts.trailing !== undefined && <span {...sx(styles.trailing)}>{parts.trailing}</span>}
                </div>
                <div {...sx(styles.line, parts.aside !== undefined && styles.lineCentred)}>
                  <span {...sx(styles.subtitle)}>{parts.subtitle}</span>
                  {parts.aside !== undefined && <span {...sx(styles.aside)}>{parts.aside}</span>}
                </div>
              </div>
            );
          })
        )}
      </div>
      <div data-slot="searchable-list-hints" {...sx(styles.hints)}>
        <span {...sx(styles.hint)}>
          <Kbd>↑</Kbd>
          <Kbd>↓</Kbd>
          seç
        </span>
        <span {...sx(styles.hint)}>
          <Kbd>↵</Kbd>
          {openHint}
        </span>
        {onDelete && (
          <span {...sx(styles.hint)}>
            <Kbd>⌫</Kbd>
            sil
          </span>
        )}
      </div>
    </div>
  );
}
