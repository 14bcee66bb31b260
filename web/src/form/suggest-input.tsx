// A free-text input with a list of suggestions below it. The text is the value; a suggestion only fills it in.
// The list opens when the user asks for it (typing, arrow down) and only while something is left to show; Enter
// on a highlighted entry picks it and goes no further, so the form's own Enter handling does not see it.
import * as stylex from "@stylexjs/stylex";
import { Input, POPUP_STYLES, sx } from "@korvane/ui";
import { useId, useState, type KeyboardEvent } from "react";
import { foldTurkish } from "../invoice/turkish.ts";
import { TEXT_LIMITS } from "../records/text-limits";

const styles = stylex.create({
  wrapper: { position: "relative", width: "100%" },
  list: {
    position: "absolute",
    insetInlineStart: 0,
    insetInlineEnd: 0,
    top: "calc(100% + 4px)",
    zIndex: 50,
    maxHeight: "20rem",
    overflowY: "auto",
    padding: ".25rem",
    margin: 0,
    listStyle: "none",
    backgroundColor: "var(--popover)",
    color: "var(--popover-foreground)",
    borderRadius: ".75rem",
    boxShadow: "0 8px 24px rgb(0 0 0 / 0.16)",
  },
  item: { display: "flex", justifyContent: "space-between", gap: ".75rem", padding: ".375rem .625rem", borderRadius: ".5rem", cursor: "default", fontSize: ".875rem" },
  highlighted: { backgroundColor: "var(--accent)" },
  hint: { color: "var(--muted-foreground)", fontSize: ".8125rem" },
});

export interface Suggestion {
  id: string;
  label: string;
  hint?: string | undefined;
}

export interface SuggestBoxProps {
  value: string;
  onValueChange: (text: string) => void;
  onPick?: (suggestion: Suggestion) => void;
  suggestions: readonly Suggestion[];
  describedBy?: string | undefined;
  id?: string;
  invalid?: boolean;
  onBlur?: () => void;
  placeholder?: string;
  "aria-labelledby"?: string;
}

/** The shared control: shows the given suggestions as they are; callers filter. */
export function SuggestBox({
  value,
  onValueChange,
  onPick,
  suggestions,
  describedBy,
  id,
  invalid = false,
  onBlur,
  placeholder,
  "aria-labelledby": labelledBy,
}: SuggestBoxProps) {
  const listId = useId();
  const [open, setOpen] = useState(false);
  const [highlight, setHighlight] = useState(-1);
  const shown = open && suggestions.length > 0;

  const pick = (suggestion: Suggestion) => {
    onValueChange(suggestion.label);
    onPick?.(suggestion);
    setOpen(false);
    setHighlight(-1);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.nativeEvent.isComposing) return;
    if (event.key === "ArrowDown") {
      event.preventDefault();
      if (!open) {
        setOpen(true);
        setHighlight(0);
      } else setHighlight((current) => Math.min(current + 1, suggestions.length - 1));
    } else if (event.key === "ArrowUp" && shown) {
      event.preventDefault();
      setHighlight((current) => Math.max(current - 1, 0));
    } else if (event.key === "Escape" && shown) {
      event.preventDefault();
      event.stopPropagation();
      setOpen(false);
    } else if (event.key === "Enter" && shown && highlight >= 0 && highlight < suggestions.length) {
      event.preventDefault();
      event.stopPropagation();
      event.nativeEvent.stopImmediatePropagation();
      pick(suggestions[highlight]!);
    }
  };

  return (
    <div {...sx(styles.wrapper)}>
      <Input
        id={id}
        role="combobox"
        aria-autocomplete="list"
        aria-expanded={shown}
        aria-controls={shown ? listId : undefined}
        aria-activedescendant={shown && highlight >= 0 ? `${listId}-${highlight}` : undefined}
        aria-describedby={describedBy}
        aria-labelledby={labelledBy}
        aria-invalid={invalid || undefined}
        autoComplete="off"
        spellCheck={false}
        maxLength={TEXT_LIMITS.text}
        placeholder={placeholder}
        value={value}
        onChange={(event) => {
          onValueChange(event.target.value);
          setOpen(true);
          setHighlight(-1);
        }}
        onKeyDown={onKeyDown}
        onBlur={() => {
          setOpen(false);
          onBlur?.();
        }}
      />
      {shown && (
        <ul id={listId} role="listbox" {...sx(POPUP_STYLES.surface, styles.list)}>
          {suggestions.map((suggestion, index) => (
            <li
              key={suggestion.id}
              id={`${listId}-${index}`}
              role="option"
              aria-selected={index === highlight}
              onPointerDown={(event) => event.preventDefault()}
              onClick={() => pick(suggestion)}
              onPointerEnter={() => setHighlight(index)}
              {...sx(styles.item, index === highlight && styles.highlighted)}
            >
              <span>{suggestion.label}</span>
              {suggestion.hint ? <span {...sx(styles.hint)}>{suggestion.hint}</span> : null}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

export interface SuggestInputProps {
  describedBy?: string | undefined;
  id: string;
  invalid?: boolean;
  onBlur?: () => void;
  onValueChange: (text: string) => void;
  placeholder?: string;
  suggestions: readonly Suggestion[];
  value: string;
}

/** Suggestions already filtered by the caller; an entry equal to the text (Turkish folding) is left out. */
export function SuggestInput({ suggestions, value, ...props }: SuggestInputProps) {
  const folded = foldTurkish(value);
  const left = suggestions.filter((suggestion) => foldTurkish(suggestion.label) !== folded);
  return <SuggestBox {...props} value={value} suggestions={left} />;
}
