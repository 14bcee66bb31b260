// The period of the invoice list: a menu of presets on the key T, and a form for a range of one's own.
import {
  Button,
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuRadioGroup,
  DropdownMenuRadioItem,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
  Kbd,
  Popover,
  PopoverContent,
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
  Tooltip,
  TooltipContent,
  TooltipTrigger,
} from "@korvane/ui";
import * as stylex from "@stylexjs/stylex";
import { CalendarDays } from "lucide-react";
import { useEffect, useRef, useState } from "react";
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

const CUSTOM = "ozel";

type CustomRangeModule = typeof import("./custom-range");
let customRangeModule: Promise<CustomRangeModule> | undefined;

/** The custom range form's module, fetched once; a failed fetch is tried again next time. */
function loadCustomRange(): Promise<CustomRangeModule> {
  customRangeModule ??= import("./custom-range").catch((error: unknown) => {
    customRangeModule = undefined;
    throw error;
  });
  return customRangeModule;
}

const styles = stylex.create({
  // Beside the period button, with that button's border rather than a text field's darker one.
  // The popover takes the width of the range form instead of its usual fixed width.
  customRange: { width: "auto", maxWidth: "calc(100vw - 16px)" },
  status: { width: "auto", flexGrow: 0, flexShrink: 0, borderColor: { default: "var(--border)", ":focus-visible": "var(--ring)" } },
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
  const [customRange, setCustomRange] = useState<CustomRangeModule | null>(null);
  const customPending = useRef(false);
  const anchor = useRef<HTMLButtonElement | null>(null);
  const label = periodLabel(value, shownOn);
  const selected = matchPeriodPreset(value, shownOn) ?? CUSTOM;

  // The form's module is fetched while the menu is open, so that it is there when "Özel" is chosen.
  const openMenu = (open: boolean) => {
    setMenuOpen(open);
    if (open) void loadCustomRange().catch(() => {});
  };

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key.toLocaleLowerCase("tr-TR") !== "t" || !isScreenKey(event)) return;
      event.preventDefault();
      openMenu(true);
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, []);

  const openCustom = () => {
    loadCustomRange().then(
      (module) => {
        setCustomRange(() => module);
        setCustomOpen(true);
      },
      (error: unknown) => console.error("Özel tarih aralığı formu yüklenemedi:", error),
    );
  };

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
        onOpenChange={openMenu}
        onOpenChangeComplete={(open) => {
          if (open || !customPending.current) return;
          customPending.current = false;
          openCustom();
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
      {customRange && (
        <Popover open={customOpen} onOpenChange={setCustomOpen}>
          <PopoverContent anchor={anchor} align="start" style={styles.customRange}>
            <customRange.CustomRangeForm
              initial={value}
              onApply={(range) => {
                onChange(range);
                setCustomOpen(false);
              }}
              onCancel={() => setCustomOpen(false)}
            />
          </PopoverContent>
        </Popover>
      )}
    </>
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
