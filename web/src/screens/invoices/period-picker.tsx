// The period of the invoice list: a menu of presets on the key T, and a form for a range of one's own.
import {
  Button,
  CalendarDate,
  DATE_INPUT_HINT,
  DateInput,
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuRadioGroup,
  DropdownMenuRadioItem,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
  Kbd,
  Popover,
  PopoverContent,
  PopoverDescription,
  PopoverHeader,
  PopoverTitle,
  RangeCalendar,
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
  Tooltip,
  TooltipContent,
  TooltipTrigger,
  formatCalendarDate,
  parseCalendarDate,
  parseTurkishDate,
} from "@korvane/ui";
import { spacingTokens, typographyTokens } from "@korvane/ui/tokens.stylex.ts";
import * as stylex from "@stylexjs/stylex";
import { CalendarDays } from "lucide-react";
import { useEffect, useId, useRef, useState, type FormEvent } from "react";
import { parsePortalDate } from "../../invoice/dates";
import {
  PERIOD_PRESETS,
  STATUS_FILTERS,
  matchPeriodPreset,
  periodRange,
  type PeriodPresetValue,
  type StatusFilterValue,
} from "../../invoice/invoice-list";
import type { InvoiceDateRange } from "../../records";

export const MAX_RANGE_DAYS = 366;
const CUSTOM = "ozel";

const styles = stylex.create({
  form: { display: "grid", gap: spacingTokens.space3, width: "20rem" },
  field: { display: "grid", gap: spacingTokens.space1 },
  label: { fontSize: typographyTokens.textSm, fontWeight: typographyTokens.weightMedium },
  error: { fontSize: typographyTokens.textXs, color: "var(--destructive)", margin: 0 },
  buttons: { display: "flex", justifyContent: "flex-end", gap: spacingTokens.space2 },
  status: { width: "auto", flexGrow: 0, flexShrink: 0 },
});

const LONG_DATE = new Intl.DateTimeFormat("tr-TR", { day: "numeric", month: "long", year: "numeric" });

/** The preset whose range this is, else the range in the Turkish long date style, else the texts as typed. */
export function periodLabel(range: InvoiceDateRange, today: Date): string {
  const preset = matchPeriodPreset(range, today);
  if (preset) return PERIOD_PRESETS.flat().find((p) => p.value === preset)!.label;
  const start = parsePortalDate(range.start);
  const end = parsePortalDate(range.end);
  if (start && end && start <= end) return LONG_DATE.formatRange(start, end);
  if (start && end) return `${LONG_DATE.format(start)} – ${LONG_DATE.format(end)}`;
  return `${range.start} – ${range.end}`;
}

function isTypingTarget(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable) return true;
  const tag = target.tagName;
  if (tag === "TEXTAREA" || tag === "SELECT") return true;
  if (tag === "INPUT") return true;
  const role = target.getAttribute("role");
  return role === "spinbutton" || role === "combobox" || role === "textbox";
}

/** Whether a plain one-letter key belongs to the screen: no modifier, no text entry, no dialog or menu open. */
export function isScreenKey(event: KeyboardEvent): boolean {
  if (event.ctrlKey || event.metaKey || event.altKey || event.shiftKey || event.isComposing) return false;
  if (event.defaultPrevented || isTypingTarget(event.target)) return false;
  return document.querySelector('[role="dialog"], [role="alertdialog"], [role="menu"]') === null;
}

export interface PeriodPickerProps {
  value: InvoiceDateRange;
  onChange: (range: InvoiceDateRange) => void;
}

export function PeriodPicker({ value, onChange }: PeriodPickerProps) {
  const [shownOn] = useState(() => new Date());
  const [menuOpen, setMenuOpen] = useState(false);
  const [customOpen, setCustomOpen] = useState(false);
  const customPending = useRef(false);
  const anchor = useRef<HTMLButtonElement | null>(null);
  const label = periodLabel(value, shownOn);
  const selected = matchPeriodPreset(value, shownOn) ?? CUSTOM;

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key.toLocaleLowerCase("tr-TR") !== "t" || !isScreenKey(event)) return;
      event.preventDefault();
      setMenuOpen(true);
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, []);

  const choose = (next: string) => {
    if (next === CUSTOM) {
      customPending.current = true;
      return;
    }
    onChange(periodRange(next as PeriodPresetValue, new Date()));
  };

  return (
    <>
      <DropdownMenu
        open={menuOpen}
        onOpenChange={setMenuOpen}
        onOpenChangeComplete={(open) => {
          if (open || !customPending.current) return;
          customPending.current = false;
          setCustomOpen(true);
        }}
      >
        <Tooltip>
          <TooltipTrigger
            render={
              <DropdownMenuTrigger
                ref={anchor}
                aria-label={`Tarih aralığı: ${label}`}
                render={<Button variant="outline" />}
              />
            }
          >
            <CalendarDays size={14} aria-hidden="true" />
            {label}
          </TooltipTrigger>
          <TooltipContent>
            Tarih aralığı <Kbd>T</Kbd>
          </TooltipContent>
        </Tooltip>
        <DropdownMenuContent>
          <DropdownMenuRadioGroup value={selected} onValueChange={(next) => choose(String(next))}>
            {PERIOD_PRESETS.map((row, index) => (
              <div key={index}>
                {index > 0 && <DropdownMenuSeparator />}
                {row.map((preset) => (
                  <DropdownMenuRadioItem key={preset.value} value={preset.value} shortcut={preset.shortcut} closeOnClick>
                    {preset.label}
                  </DropdownMenuRadioItem>
                ))}
              </div>
            ))}
            <DropdownMenuSeparator />
            <DropdownMenuRadioItem value={CUSTOM} shortcut="Ö" closeOnClick>
              Özel
            </DropdownMenuRadioItem>
          </DropdownMenuRadioGroup>
        </DropdownMenuContent>
      </DropdownMenu>
      <Popover open={customOpen} onOpenChange={setCustomOpen}>
        <PopoverContent anchor={anchor} align="start">
          <CustomRangeForm
            initial={value}
            onApply={(range) => {
              onChange(range);
              setCustomOpen(false);
            }}
            onCancel={() => setCustomOpen(false)}
          />
        </PopoverContent>
      </Popover>
    </>
  );
}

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

export interface StatusSelectProps {
  value: StatusFilterValue;
  onChange: (value: StatusFilterValue) => void;
}

export function StatusSelect({ value, onChange }: StatusSelectProps) {
  return (
    <Select
      value={value}
      onValueChange={(next) => onChange(next as StatusFilterValue)}
      items={STATUS_FILTERS.map((filter) => ({ value: filter.value, label: filter.label }))}
    >
      <SelectTrigger size="sm" aria-label="Durum" style={styles.status}>
        <SelectValue />
      </SelectTrigger>
      <SelectContent>
        {STATUS_FILTERS.map((filter) => (
          <SelectItem key={filter.value} value={filter.value}>
            {filter.label}
          </SelectItem>
        ))}
      </SelectContent>
    </Select>
  );
}
