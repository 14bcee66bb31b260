import * as stylex from "@stylexjs/stylex";
import type { CalendarDate } from "@internationalized/date";
import { ChevronLeft, ChevronRight } from "lucide-react";
import {
  Button as AriaButton,
  Calendar as AriaCalendar,
  CalendarCell,
  CalendarGrid,
  CalendarGridBody,
  CalendarGridHeader,
  CalendarHeaderCell,
  Heading,
  I18nProvider,
  RangeCalendar as AriaRangeCalendar,
  type CalendarCellRenderProps,
} from "react-aria-components";
import { sx } from "./style.tsx";

const styles = stylex.create({
  root: { display: "flex", flexDirection: "column", width: "fit-content" },
  header: { display: "flex", alignItems: "center", justifyContent: "space-between", marginBottom: ".25rem" },
  heading: { fontSize: ".875rem", fontWeight: 500, margin: 0 },
  nav: {
    display: "flex",
    alignItems: "center",
    justifyContent: "center",
    width: "2rem",
    height: "2rem",
    borderRadius: 9999,
    backgroundColor: { default: "transparent", ":hover": "var(--muted)" },
    color: "var(--foreground)",
    outline: "none",
  },
  navFocus: { boxShadow: "0 0 0 2px var(--ring)" },
  navDisabled: { opacity: 0.4 },
  grid: { minHeight: "15.25rem", borderCollapse: "collapse" },
  weekday: {
    width: "2.25rem",
    height: "2rem",
    fontSize: ".75rem",
    fontWeight: 500,
    color: "var(--muted-foreground)",
  },
  td: { padding: 0 },
  cell: {
    display: "flex",
    alignItems: "center",
    justifyContent: "center",
    width: "2.25rem",
    height: "2.25rem",
    borderRadius: 9999,
    fontSize: ".875rem",
    fontVariantNumeric: "tabular-nums",
    cursor: "default",
    outline: "none",
  },
  today: { boxShadow: "inset 0 0 0 1px var(--input)" },
  hovered: { backgroundColor: "var(--muted)" },
  selected: { backgroundColor: "var(--primary)", color: "var(--primary-foreground)", fontFamily: "var(--font-sans-inverse)" },
  between: { backgroundColor: "color-mix(in srgb, var(--primary) 15%, transparent)", color: "inherit", borderRadius: 0 },
  rangeStart: { borderStartEndRadius: 0, borderEndEndRadius: 0 },
  rangeEnd: { borderStartStartRadius: 0, borderEndStartRadius: 0 },
  round: { borderRadius: 9999 },
  focus: { boxShadow: "inset 0 0 0 4px var(--popover), inset 0 0 0 6px var(--ring)" },
  unavailable: { color: "var(--muted-foreground)", opacity: 0.4, cursor: "default" },
  outside: { visibility: "hidden" },
});

interface Bounds {
  minValue?: CalendarDate | null;
  maxValue?: CalendarDate | null;
}

function Header() {
  return (
    <header {...sx(styles.header)}>
      <AriaButton slot="previous" className={(state) => sx(styles.nav, state.isFocusVisible && styles.navFocus, state.isDisabled && styles.navDisabled).className ?? ""}>
        <ChevronLeft size={16} />
      </AriaButton>
      <Heading {...sx(styles.heading)} />
      <AriaButton slot="next" className={(state) => sx(styles.nav, state.isFocusVisible && styles.navFocus, state.isDisabled && styles.navDisabled).className ?? ""}>
        <ChevronRight size={16} />
      </AriaButton>
    </header>
  );
}

function cellClass(state: CalendarCellRenderProps, range: boolean): string {
  const chosen = state.isSelected;
  const edge = range ? state.isSelectionStart || state.isSelectionEnd : chosen;
  return (
    sx(
      styles.cell,
      state.isToday && styles.today,
      state.isHovered && !chosen && styles.hovered,
      range && chosen && !edge && styles.between,
      edge && styles.selected,
      range && state.isSelectionStart && !state.isSelectionEnd && styles.rangeStart,
      range && state.isSelectionEnd && !state.isSelectionStart && styles.rangeEnd,
      state.isFocusVisible && styles.focus,
      (state.isDisabled || state.isUnavailable) && styles.unavailable,
      state.isOutsideMonth && styles.outside,
    ).className ?? ""
  );
}

function Grid({ range }: { range: boolean }) {
  return (
    <CalendarGrid weekdayStyle="short" {...sx(styles.grid)}>
      <CalendarGridHeader>{(day) => <CalendarHeaderCell {...sx(styles.weekday)}>{day}</CalendarHeaderCell>}</CalendarGridHeader>
      <CalendarGridBody>
        {(date) => <CalendarCell date={date} className={(state) => cellClass(state, range)} />}
      </CalendarGridBody>
    </CalendarGrid>
  );
}

export interface CalendarProps extends Bounds {
  value: CalendarDate | null;
  onChange: (date: CalendarDate) => void;
  autoFocus?: boolean;
}

export function Calendar({ value, onChange, minValue, maxValue, autoFocus }: CalendarProps) {
  return (
    <I18nProvider locale="tr-TR">
      <AriaCalendar
        data-slot="calendar"
        aria-label="Takvim"
        value={value}
        onChange={(date) => onChange(date as CalendarDate)}
        minValue={minValue ?? undefined}
        maxValue={maxValue ?? undefined}
        autoFocus={autoFocus}
        {...sx(styles.root)}
      >
        <Header />
        <Grid range={false} />
      </AriaCalendar>
    </I18nProvider>
  );
}

export interface DateRange {
  start: CalendarDate;
  end: CalendarDate;
}

export interface RangeCalendarProps extends Bounds {
  value: DateRange | null;
  onChange: (range: DateRange) => void;
  focusedValue?: CalendarDate;
  onFocusChange?: (date: CalendarDate) => void;
}

export function RangeCalendar({ value, onChange, focusedValue, onFocusChange, minValue, maxValue }: RangeCalendarProps) {
  return (
    <I18nProvider locale="tr-TR">
      <AriaRangeCalendar
        data-slot="range-calendar"
        aria-label="Dönem"
        value={value}
        onChange={(range) => onChange({ start: range.start as CalendarDate, end: range.end as CalendarDate })}
        focusedValue={focusedValue}
        onFocusChange={onFocusChange ? (date) => onFocusChange(date as CalendarDate) : undefined}
        minValue={minValue ?? undefined}
        maxValue={maxValue ?? undefined}
        {...sx(styles.root)}
      >
        <Header />
        <Grid range />
      </AriaRangeCalendar>
    </I18nProvider>
  );
}
