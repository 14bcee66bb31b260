import * as stylex from "@stylexjs/stylex";
import { Badge, Checkbox, formatNumber, sx } from "@korvane/ui";
import { useId, type ReactNode } from "react";

export interface CandidateRow {
  key: string;
  title: string;
  secondLine: string;
  trailing: ReactNode;
  disabled: boolean;
}

export interface CandidateListProps {
  title: string;
  rows: readonly CandidateRow[];
  chosen: ReadonlySet<string>;
  onChange: (chosen: Set<string>) => void;
}

const styles = stylex.create({
  root: { display: "flex", flexDirection: "column", gap: ".25rem" },
  header: { display: "flex", alignItems: "center", gap: ".5rem", paddingBlock: ".25rem", fontSize: ".875rem", fontWeight: 500 },
  count: { marginInlineStart: "auto", fontSize: ".8125rem", color: "var(--muted-foreground)", fontVariantNumeric: "tabular-nums" },
  list: { listStyle: "none", margin: 0, padding: 0, display: "flex", flexDirection: "column" },
  row: { display: "flex", alignItems: "center", gap: ".5rem", paddingBlock: ".375rem", borderTop: "1px solid var(--divider)" },
  text: { display: "flex", flexDirection: "column", minWidth: 0, flex: 1 },
  rowTitle: { fontSize: ".875rem", overflow: "hidden", textOverflow: "ellipsis", whiteSpace: "nowrap" },
  second: { fontSize: ".75rem", color: "var(--muted-foreground)" },
  trailing: { fontSize: ".8125rem", color: "var(--muted-foreground)", fontVariantNumeric: "tabular-nums", whiteSpace: "nowrap" },
});

export function CandidateList({ title, rows, chosen, onChange }: CandidateListProps) {
  const id = useId();
  const enabled = rows.filter((row) => !row.disabled);
  const chosenCount = enabled.filter((row) => chosen.has(row.key)).length;
  const all = enabled.length > 0 && chosenCount === enabled.length;
  return (
    <section {...sx(styles.root)} aria-labelledby={`${id}-title`}>
      <div {...sx(styles.header)}>
        <Checkbox
          aria-labelledby={`${id}-title`}
          checked={all}
          indeterminate={!all && chosenCount > 0}
          disabled={enabled.length === 0}
          onCheckedChange={(checked) => onChange(new Set(checked ? enabled.map((row) => row.key) : []))}
        />
        <span id={`${id}-title`}>{title}</span>
        <span {...sx(styles.count)}>
          {formatNumber(chosenCount)}/{formatNumber(enabled.length)} seçili
        </span>
      </div>
      <ul {...sx(styles.list)}>
        {rows.map((row, index) => {
          // Keys are names that may hold spaces, and an id reference list splits at spaces.
          const rowId = `${id}-row-${index}`;
          return (
            <li key={row.key} {...sx(styles.row)}>
              <Checkbox
                aria-labelledby={`${rowId}-title`}
                checked={!row.disabled && chosen.has(row.key)}
                disabled={row.disabled}
                onCheckedChange={(checked) => {
                  const next = new Set(chosen);
                  if (checked) next.add(row.key);
                  else next.delete(row.key);
                  onChange(next);
                }}
              />
              <span {...sx(styles.text)}>
                <span id={`${rowId}-title`} {...sx(styles.rowTitle)}>
                  {row.title}
                </span>
                <span {...sx(styles.second)}>{row.secondLine}</span>
              </span>
              {row.disabled ? <Badge variant="outline">Zaten kayıtlı</Badge> : <span {...sx(styles.trailing)}>{row.trailing}</span>}
            </li>
          );
        })}
      </ul>
    </section>
  );
}
