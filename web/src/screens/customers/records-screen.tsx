// The list-and-detail frame both record screens share: search, selection, creation, patches saved
// at once, and deletion after a confirmation.
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
  Button,
  EmptyState,
  ListDetailLayout,
  Screen,
  SearchableList,
  toast,
  useDeleteConfirm,
  useListSelection,
  type ListRowParts,
} from "@korvane/ui";
import { useRef, useState, type ReactNode } from "react";
import { patched } from "./customer-rows";

export interface RecordTexts {
  screenTitle: string;
  newButton: string;
  emptyTitle: string;
  emptyText: string;
  listLabel: string;
  searchPlaceholder: string;
  noMatch: string;
  deleteToast: string;
  dialogTitle: string;
  dialogText: (label: string) => string;
}

export interface DetailProps<T> {
  record: T;
  justCreated: boolean;
  onChange: (patch: Partial<T>) => void;
  onDelete: () => void;
}

export interface RecordsScreenProps<T extends { id: string }> {
  texts: RecordTexts;
  widthKey: string;
  records: readonly T[];
  setRecords: (update: (records: T[]) => T[]) => void;
  matches: (record: T, query: string) => boolean;
  row: (record: T) => ListRowParts;
  label: (record: T) => string;
  create: () => T;
  detail: (props: DetailProps<T>) => ReactNode;
}

export function RecordsScreen<T extends { id: string }>({
  texts,
  widthKey,
  records,
  setRecords,
  matches,
  row,
  label,
  create,
  detail,
}: RecordsScreenProps<T>) {
  const [query, setQuery] = useState("");
  const [created, setCreated] = useState<string | null>(null);
  const [opened, setOpened] = useState(0);
  const selection = useListSelection(records, query, matches);
  const confirm = useDeleteConfirm<T>();
  const detailRoot = useRef<HTMLDivElement>(null);

  const add = () => {
    const record = create();
    setRecords((list) => [...list, record]);
    setQuery("");
    setCreated(record.id);
    selection.select(record.id);
  };
  const newButton = (
    <Button variant="outline" onClick={add}>
      {texts.newButton}
    </Button>
  );

  const remove = (record: T) => {
    const neighbour = selection.neighborOf(record.id);
    if (neighbour) selection.select(neighbour);
    setRecords((list) => list.filter((r) => r.id !== record.id));
    toast.success(texts.deleteToast);
    confirm.close();
  };

  const selected = selection.selected;
  return (
    // The list and the detail scroll in their own panes; only the empty state lets the body scroll.
    <Screen title={texts.screenTitle} scroll={records.length === 0} {...(records.length > 0 ? { toolbar: newButton } : {})}>
      {records.length === 0 ? (
        <EmptyState title={texts.emptyTitle} action={newButton}>
          {texts.emptyText}
        </EmptyState>
      ) : (
        <ListDetailLayout
          storageKey={widthKey}
          list={
            <SearchableList
              label={texts.listLabel}
              searchPlaceholder={texts.searchPlaceholder}
              query={query}
              onQueryChange={setQuery}
              visible={selection.visible}
              selected={selected}
              onSelect={selection.select}
              onOpen={(record) => {
                selection.select(record.id);
                setOpened((n) => n + 1);
                requestAnimationFrame(() => detailRoot.current?.querySelector<HTMLElement>("[data-first-field]")?.focus());
              }}
              onDelete={confirm.show}
              openHint="düzenle"
              row={row}
            />
          }
          detail={
            <div ref={detailRoot} data-opened={opened}>
              {selected ? (
                <div key={selected.id}>
                  {detail({
                    record: selected,
                    justCreated: created === selected.id,
                    onChange: (patch) => setRecords((list) => list.map((r) => (r.id === selected.id ? patched(r, patch) : r))),
                    onDelete: () => confirm.show(selected),
                  })}
                </div>
              ) : (
                <EmptyState title={texts.noMatch} />
              )}
            </div>
          }
        />
      )}
      <AlertDialog open={confirm.open} onOpenChange={(open) => !open && confirm.close()}>
        <AlertDialogContent>
          <AlertDialogHeader>
            <AlertDialogTitle>{texts.dialogTitle}</AlertDialogTitle>
            <AlertDialogDescription>{confirm.target ? texts.dialogText(label(confirm.target)) : ""}</AlertDialogDescription>
          </AlertDialogHeader>
          <AlertDialogFooter>
            <AlertDialogCancel onClick={confirm.close}>Vazgeç</AlertDialogCancel>
            <AlertDialogAction variant="destructive" onClick={() => confirm.target && remove(confirm.target)}>
              Sil
            </AlertDialogAction>
          </AlertDialogFooter>
        </AlertDialogContent>
      </AlertDialog>
    </Screen>
  );
}
