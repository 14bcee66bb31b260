// The form for a range of one's own. Its date fields and calendar are the heaviest part of the
// invoice list, so the list fetches this module only when its period menu first opens.
import {
  Button,
  CalendarDate,
  DATE_INPUT_HINT,
  DateInput,
  PopoverDescription,
  PopoverHeader,
  PopoverTitle,
  RangeCalendar,
  formatCalendarDate,
  parseCalendarDate,
  parseTurkishDate,
} from "@korvane/ui";
import { spacingTokens, typographyTokens } from "@korvane/ui/tokens.stylex.ts";
import * as stylex from "@stylexjs/stylex";
import { useId, useRef, useState, type FormEvent } from "react";
import type { InvoiceDateRange } from "../../records";

export const MAX_RANGE_DAYS = 366;

const styles = stylex.create({
  // As wide as its widest part (the calendar), the texts wrapping to that width.
  form: { display: "grid", gap: spacingTokens.space3, width: "min-content", minWidth: "20rem" },
  field: { display: "grid", gap: spacingTokens.space1 },
  label: { fontSize: typographyTokens.textSm, fontWeight: typographyTokens.weightMedium },
  error: { fontSize: typographyTokens.textXs, color: "var(--destructive)", margin: 0 },
  buttons: { display: "flex", justifyContent: "flex-end", gap: spacingTokens.space2 },
});

function todayDate(): CalendarDate {
  const now = new Date();
  return new CalendarDate(now.getFullYear(), now.getMonth() + 1, now.getDate());
}

/** Days from start to end, both included. */
export function rangeDays(start: CalendarDate, end: CalendarDate): number {
  return end.compare(start) + 1;
}

export interface RangeProblems {
  start?: string;
  end?: string;
}

export function checkCustomRange(start: CalendarDate | null, end: CalendarDate | null): RangeProblems {
  const problems: RangeProblems = {};
  if (!start) problems.start = "Başlangıç tarihini gir.";
  if (!end) problems.end = "Bitiş tarihini gir.";
  if (start && end) {
    const days = rangeDays(start, end);
    if (days < 1) problems.end = "Bitiş tarihi başlangıçtan önce olamaz.";
    else if (days > MAX_RANGE_DAYS) problems.end = "En fazla bir yıllık aralık seçebilirsin.";
  }
  return problems;
}

const readPast = (text: string, today: CalendarDate) => parseTurkishDate(text, today, "past");

interface RangeDateFieldProps {
  id: string;
  label: string;
  value: CalendarDate | null;
  onChange: (date: CalendarDate | null) => void;
  minValue?: CalendarDate | null;
  today: CalendarDate;
  problem: string | undefined;
}

// One end of the range: typed dates and phrases read towards the past, never after today.
function RangeDateField({ id, label, value, onChange, minValue, today, problem }: RangeDateFieldProps) {
  return (
    <div {...stylex.props(styles.field)}>
      <span id={`${id}-label`} {...stylex.props(styles.label)}>
        {label}
      </span>
      <div id={id}>
        <DateInput
          value={value}
          onChange={onChange}
          minValue={minValue ?? null}
          maxValue={today}
          parseText={readPast}
          textHint={DATE_INPUT_HINT}
          invalid={problem !== undefined}
          aria-labelledby={`${id}-label`}
        />
      </div>
      {problem && <p {...stylex.props(styles.error)}>{problem}</p>}
    </div>
  );
}

export interface CustomRangeFormProps {
  initial: InvoiceDateRange;
  onApply: (range: InvoiceDateRange) => void;
  onCancel: () => void;
}

export function CustomRangeForm({ initial, onApply, onCancel }: CustomRangeFormProps) {
  const [today] = useState(todayDate);
  const [start, setStart] = useState<CalendarDate | null>(() => parseCalendarDate(initial.start));
  const [end, setEnd] = useState<CalendarDate | null>(() => parseCalendarDate(initial.end));
  const [focused, setFocused] = useState<CalendarDate>(() => end ?? today);
  const [problems, setProblems] = useState<RangeProblems>({});
  const form = useRef<HTMLFormElement | null>(null);
  const startId = useId();
  const endId = useId();

  const enter = (which: "start" | "end", date: CalendarDate | null) => {
    (which === "start" ? setStart : setEnd)(date);
    if (date) setFocused(date);
    setProblems({});
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const found = checkCustomRange(start, end);
    setProblems(found);
    if (found.start || found.end) {
      const field = found.start ? startId : endId;
      form.current?.querySelector<HTMLElement>(`#${CSS.escape(field)} [data-slot="date-segment"][tabindex]`)?.focus();
      return;
    }
    onApply({ start: formatCalendarDate(start!), end: formatCalendarDate(end!) });
  };

  return (
    <form ref={form} onSubmit={submit} noValidate {...stylex.props(styles.form)}>
      <PopoverHeader>
        <PopoverTitle>Özel tarih aralığı</PopoverTitle>
        <PopoverDescription>Bu iki tarih arasındaki faturalar listelenir, iki gün de dahil.</PopoverDescription>
      </PopoverHeader>
      <RangeDateField
        id={startId}
        label="Başlangıç"
        value={start}
        onChange={(date) => enter("start", date)}
        today={today}
        problem={problems.start}
      />
      <RangeDateField
        id={endId}
        label="Bitiş"
        value={end}
        onChange={(date) => enter("end", date)}
        minValue={start}
        today={today}
        problem={problems.end}
      />
      <RangeCalendar
        value={start && end && start.compare(end) <= 0 ? { start, end } : null}
        onChange={(range) => {
          setStart(range.start);
          setEnd(range.end);
          setProblems({});
        }}
        focusedValue={focused}
        onFocusChange={setFocused}
        maxValue={today}
      />
      <div {...stylex.props(styles.buttons)}>
        <Button variant="outline" onClick={onCancel}>
          Vazgeç
        </Button>
        <Button type="submit">Uygula</Button>
      </div>
    </form>
  );
}
