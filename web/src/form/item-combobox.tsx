// A searchable choice over a fixed list of {value, label} items with Turkish collation: the field's value is the
// chosen item's value, clearing gives the empty text. The editor's combobox fields and the stand-alone country,
// unit and currency pickers are all this control.
import * as stylex from "@stylexjs/stylex";
import { Combobox, ComboboxContent, ComboboxEmpty, ComboboxInput, ComboboxItem, ComboboxList, sx } from "@korvane/ui";
import type { FocusEvent } from "react";

const styles = stylex.create({
  secondary: { marginInlineStart: ".5rem", color: "var(--muted-foreground)", fontSize: ".8125rem" },
});

export interface ComboItem {
  value: string;
  label: string;
}

export interface ItemComboboxProps<T extends ComboItem> {
  items: readonly T[];
  value: string;
  onValueChange: (value: string) => void;
  autoFocus?: boolean;
  clearable?: boolean;
  describedBy?: string | undefined;
  emptyText?: string;
  filter?: (item: T, query: string) => boolean;
  id?: string;
  invalid?: boolean;
  itemLabel?: (item: T) => string;
  onBlur?: () => void;
  placeholder?: string;
  secondary?: (item: T) => string | undefined;
  "aria-label"?: string;
  "aria-labelledby"?: string;
}

export function ItemCombobox<T extends ComboItem>({
  items,
  value,
  onValueChange,
  autoFocus,
  clearable = false,
  describedBy,
  emptyText,
  filter,
  id,
  invalid = false,
  itemLabel = (item) => item.label,
  onBlur,
  placeholder,
  secondary,
  "aria-label": ariaLabel,
  "aria-labelledby": ariaLabelledBy,
}: ItemComboboxProps<T>) {
  const selected = items.find((item) => item.value === value) ?? null;
  return (
    <Combobox<T>
      items={items as T[]}
      value={selected}
      locale="tr"
      itemToStringLabel={itemLabel}
      isItemEqualToValue={(a, b) => a.value === b.value}
      {...(filter ? { filter: (item: T, query: string) => filter(item, query) } : {})}
      onValueChange={(next) => onValueChange(next ? next.value : "")}
    >
      <ComboboxInput
        id={id}
        autoFocus={autoFocus}
        placeholder={placeholder}
        aria-label={ariaLabel}
        aria-labelledby={ariaLabelledBy}
        aria-describedby={describedBy}
        aria-invalid={invalid || undefined}
        showClear={clearable && selected !== null}
        onFocus={(event: FocusEvent<HTMLInputElement>) => {
          // Selecting the text as the focus arrives keeps the engine from scrolling the field into
          // view, so a field reached by Tab below the fold would stay out of sight.
          const input = event.currentTarget;
          input.select();
          input.scrollIntoView({ block: "nearest" });
        }}
        onBlur={onBlur}
      />
      <ComboboxContent>
        {emptyText !== undefined && <ComboboxEmpty>{emptyText}</ComboboxEmpty>}
        <ComboboxList>
          {(item: T) => {
            const extra = secondary?.(item);
            return (
              <ComboboxItem key={item.value} value={item}>
                {itemLabel(item)}
                {extra ? <span {...sx(styles.secondary)}>{extra}</span> : null}
              </ComboboxItem>
            );
          }}
        </ComboboxList>
      </ComboboxContent>
    </Combobox>
  );
}
