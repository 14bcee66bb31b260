import { useState } from "react";

interface SelectionState {
  id: string | null;
  query: string | null;
}

export interface ListSelection<Row> {
  visible: Row[];
  selected: Row | null;
  select: (id: string) => void;
  neighborOf: (id: string) => string | null;
}

/**
 * A selection that follows the filter. The chosen row stays listed under the query it was chosen with, even when an
 * edit makes it stop matching; a new query lets it go.
 */
export function useListSelection<Row extends { id: string }>(
  rows: readonly Row[],
  query: string,
  matches: (row: Row, query: string) => boolean,
): ListSelection<Row> {
  const [state, setState] = useState<SelectionState>({ id: null, query: null });
  const pinned = state.query === null || state.query === query ? state.id : null;
  const visible = rows.filter((row) => row.id === pinned || matches(row, query));
  const selected = visible.find((row) => row.id === state.id) ?? visible[0] ?? null;
  if (selected && (selected.id !== state.id || state.query !== query)) {
    setState({ id: selected.id, query });
  }
  const select = (id: string) => setState({ id, query: null });
  const neighborOf = (id: string): string | null => {
    const index = visible.findIndex((row) => row.id === id);
    if (index === -1) return visible[0]?.id ?? null;
    return visible[index + 1]?.id ?? visible[index - 1]?.id ?? null;
  };
  return { visible, selected, select, neighborOf };
}

export interface DeleteConfirm<Target> {
  open: boolean;
  target: Target | null;
  show: (target: Target) => void;
  close: () => void;
}

export function useDeleteConfirm<Target>(): DeleteConfirm<Target> {
  const [open, setOpen] = useState(false);
  const [target, setTarget] = useState<Target | null>(null);
  return {
    open,
    target,
    show: (next) => {
      setTarget(() => next);
      setOpen(true);
    },
    // The target stays until the next show, so the closing dialog keeps its text while it fades.
    close: () => setOpen(false),
  };
}
