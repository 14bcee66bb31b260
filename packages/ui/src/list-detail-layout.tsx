import * as stylex from "@stylexjs/stylex";
import { useLayoutEffect, useRef, useState, type KeyboardEvent, type PointerEvent, type ReactNode } from "react";
import { sx } from "./style.tsx";

export const LIST_RESIZE_STEP = 16;
export const DETAIL_MIN_WIDTH = 240;

export interface ListDetailLayoutProps {
  list: ReactNode;
  detail: ReactNode;
  storageKey?: string;
  defaultListWidth?: number;
  minListWidth?: number;
  maxListWidth?: number;
}

const clamp = (value: number, low: number, high: number) => Math.min(Math.max(value, low), Math.max(low, high));

export function readListWidth(storageKey: string | undefined, fallback: number, min: number, max: number): number {
  let width = fallback;
  if (storageKey) {
    try {
      const stored = Number(localStorage.getItem(storageKey) ?? "");
      if (Number.isFinite(stored) && stored > 0) width = stored;
    } catch {
      // Unreadable storage counts as nothing stored.
    }
  }
  return clamp(width, min, max);
}

function storeListWidth(storageKey: string | undefined, width: number) {
  if (!storageKey) return;
  try {
    localStorage.setItem(storageKey, String(width));
  } catch {
    // Quota or private mode: the width is only kept for this session.
  }
}

/** The largest list width that still leaves the detail pane its minimum. */
export function effectiveMaxWidth(containerWidth: number | null, min: number, max: number): number {
  if (containerWidth === null) return max;
  return Math.min(max, Math.max(min, containerWidth - DETAIL_MIN_WIDTH));
}

const styles = stylex.create({
  root: { display: "flex", flexDirection: "row", flex: 1, minWidth: 0, minHeight: 0, height: "100%" },
  list: { display: "flex", flexDirection: "column", flexShrink: 0, minHeight: 0, overflowY: "auto" },
  divider: {
    position: "relative",
    width: 1,
    flexShrink: 0,
    backgroundColor: { default: "var(--divider)", ":focus-visible": "var(--ring)" },
    boxShadow: { default: null, ":focus-visible": "0 0 0 1px var(--ring)" },
    cursor: "col-resize",
    touchAction: "none",
    outline: "none",
    "::after": { content: '""', position: "absolute", top: 0, bottom: 0, left: -3, right: -3 },
  },
  detail: { display: "flex", flexDirection: "column", flex: 1, minWidth: 0, minHeight: 0, overflowY: "auto" },
});

const pane = stylex.create({
  size: (width: number, min: number) => ({ width: `${width}px`, maxWidth: `max(${min}px, 100% - ${DETAIL_MIN_WIDTH}px)` }),
});

export function ListDetailLayout({
  list,
  detail,
  storageKey,
  defaultListWidth = 320,
  minListWidth = 240,
  maxListWidth = 480,
}: ListDetailLayoutProps) {
  const [width, setWidth] = useState(() => readListWidth(storageKey, defaultListWidth, minListWidth, maxListWidth));
  const [containerWidth, setContainerWidth] = useState<number | null>(null);
  const rootRef = useRef<HTMLDivElement>(null);
  const drag = useRef<{ startWidth: number; startX: number } | null>(null);

  useLayoutEffect(() => {
    const element = rootRef.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver((entries) => {
      const entry = entries[0];
      if (entry) setContainerWidth(entry.contentRect.width);
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  const maxWidth = effectiveMaxWidth(containerWidth, minListWidth, maxListWidth);
  // The remembered width is left alone, so widening the window brings it back.
  const shown = clamp(width, minListWidth, maxWidth);

  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    if (event.button !== 0) return;
    event.currentTarget.setPointerCapture?.(event.pointerId);
    drag.current = { startWidth: shown, startX: event.clientX };
  };
  const onPointerMove = (event: PointerEvent<HTMLDivElement>) => {
    if (!drag.current) return;
    setWidth(clamp(drag.current.startWidth + (event.clientX - drag.current.startX), minListWidth, maxWidth));
  };
  const onDragEnd = () => {
    if (!drag.current) return;
    drag.current = null;
    storeListWidth(storageKey, shown);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key !== "ArrowLeft" && event.key !== "ArrowRight") return;
    event.preventDefault();
    const next = clamp(shown + (event.key === "ArrowRight" ? LIST_RESIZE_STEP : -LIST_RESIZE_STEP), minListWidth, maxWidth);
    setWidth(next);
    storeListWidth(storageKey, next);
  };

  return (
    <div ref={rootRef} data-slot="list-detail-layout" {...sx(styles.root)}>
      <div data-slot="list-pane" {...sx(styles.list, pane.size(shown, minListWidth))}>
        {list}
      </div>
      <div
        role="separator"
        aria-orientation="vertical"
        aria-label="Liste genişliği"
        aria-valuemin={minListWidth}
        aria-valuemax={maxWidth}
        aria-valuenow={shown}
        tabIndex={0}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onLostPointerCapture={onDragEnd}
        onPointerUp={onDragEnd}
        onKeyDown={onKeyDown}
        {...sx(styles.divider)}
      />
      <div data-slot="detail-pane" {...sx(styles.detail)}>
        {detail}
      </div>
    </div>
  );
}
