// The portal's own rendering of an invoice, shown in a frame that runs nothing: zoomable in the
// detail pane, full screen in the viewer, and scaled to a box for the editor.
import {
  Button,
  DRAG_REGION_ATTRIBUTE,
  Dialog,
  DialogContent,
  DialogTitle,
  Kbd,
  Tooltip,
  TooltipContent,
  TooltipTrigger,
} from "@korvane/ui";
import { spacingTokens, typographyTokens } from "@korvane/ui/tokens.stylex.ts";
import * as stylex from "@stylexjs/stylex";
import { Maximize2, Minus, MoveHorizontal, Plus, X } from "lucide-react";
import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type KeyboardEvent as ReactKeyboardEvent,
  type ReactNode,
} from "react";
import { hasModifier, isDialogOpen } from "./keys";
import { shortcutHint } from "../../native/platform";
import {
  MIN_PAGE_HEIGHT,
  PAGE_WIDTH,
  anchoredScroll,
  clampZoom,
  fitFactor,
  wheelZoomFactor,
  zoomInFrom,
  zoomOutFrom,
  zoomPercentText,
  type Zoom,
} from "./zoom";

/** The portal's HTML may style itself and measure its height, never run a script. */
export const PREVIEW_SANDBOX = "allow-same-origin";
export const PREVIEW_TITLE = "Fatura önizlemesi";

const styles = stylex.create({
  area: { position: "relative", flex: 1, minHeight: 0, overflow: "auto", padding: spacingTokens.space4 },
  sizer: { marginInline: "auto", position: "relative" },
  page: { transformOrigin: "0 0", boxShadow: "0 1px 4px rgba(0, 0, 0, .15)", backgroundColor: "white" },
  pageButton: { display: "block", cursor: "zoom-in", outlineStyle: { default: "none", ":focus-visible": "solid" }, outlineWidth: 2, outlineColor: "var(--ring)", outlineOffset: 4 },
  frame: { display: "block", borderWidth: 0, pointerEvents: "none", backgroundColor: "white" },
  bar: {
    position: "sticky",
    bottom: 0,
    display: "flex",
    justifyContent: "center",
    paddingBlock: spacingTokens.space3,
    pointerEvents: "none",
  },
  barInner: {
    display: "flex",
    alignItems: "center",
    gap: spacingTokens.space1,
    padding: spacingTokens.space1,
    borderRadius: 9999,
    backgroundColor: "var(--popover)",
    boxShadow: "0 2px 8px rgba(0, 0, 0, .15)",
    pointerEvents: "auto",
  },
  controls: { display: "flex", alignItems: "center", gap: spacingTokens.space1 },
  percent: { minWidth: "3.5rem", textAlign: "center", fontSize: typographyTokens.textXs, fontVariantNumeric: "tabular-nums" },
  viewer: {
    position: "fixed",
    top: 0,
    left: 0,
    width: "100vw",
    height: "100vh",
    maxWidth: "none",
    maxHeight: "none",
    borderRadius: 0,
    padding: 0,
    display: "flex",
    flexDirection: "column",
    transform: "none",
    translate: "none",
  },
  viewerBody: { display: "flex", flexDirection: "column", height: "100vh" },
  viewerHeader: {
    display: "flex",
    alignItems: "center",
    gap: spacingTokens.space3,
    height: 52,
    flexShrink: 0,
    paddingInline: spacingTokens.space4,
    borderBottom: "1px solid var(--border)",
  },
  viewerTitle: { flex: 1, minWidth: 0, overflow: "hidden", textOverflow: "ellipsis", whiteSpace: "nowrap", fontSize: typographyTokens.textSm, margin: 0 },
  thumb: { width: "100%", height: "100%", overflow: "hidden" },
  thumbFrame: { display: "block", borderWidth: 0, transformOrigin: "0 0", pointerEvents: "none" },
});

interface Point {
  x: number;
  y: number;
}

export interface ZoomState {
  /** The scrolling area that holds the page. */
  area: (element: HTMLElement | null) => void;
  zoom: Zoom;
  factor: number;
  /** Fitted and scrolled to the top-left corner. */
  fitted: boolean;
  zoomIn(point?: Point): void;
  zoomOut(point?: Point): void;
  fit(): void;
}

export interface UseZoomOptions {
  /** Whether the zoom keys act now; a pane's preview yields them to any open dialog. */
  keysActive?: () => boolean;
  /** Where a trackpad pinch is caught; the scrolling area when absent. */
  pinchTarget?: HTMLElement | null;
}

// WebKit's trackpad pinch, where the platform delivers it.
interface GestureLikeEvent extends Event {
  scale: number;
  clientX: number;
  clientY: number;
}

function isTextEntry(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  const tag = target.tagName;
  return tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT" || target.isContentEditable;
}

export function useZoom({ keysActive, pinchTarget }: UseZoomOptions = {}): ZoomState {
  const [element, setElement] = useState<HTMLElement | null>(null);
  const [zoom, setZoom] = useState<Zoom>("fit");
  const [fit, setFit] = useState(1);
  const [atOrigin, setAtOrigin] = useState(true);
  const factor = zoom === "fit" ? fit : zoom;
  const factorRef = useRef(factor);
  factorRef.current = factor;
  const pendingScroll = useRef<{ left: number; top: number } | null>(null);
  const keysRef = useRef(keysActive);
  keysRef.current = keysActive;

  useEffect(() => {
    if (!element) return;
    const measure = () => {
      const style = getComputedStyle(element);
      const inner = element.clientWidth - (parseFloat(style.paddingLeft) || 0) - (parseFloat(style.paddingRight) || 0);
      if (inner > 0) setFit(fitFactor(inner));
    };
    measure();
    const observer = typeof ResizeObserver === "undefined" ? undefined : new ResizeObserver(measure);
    observer?.observe(element);
    const onScroll = () => setAtOrigin(element.scrollTop === 0 && element.scrollLeft === 0);
    element.addEventListener("scroll", onScroll, { passive: true });
    return () => {
      observer?.disconnect();
      element.removeEventListener("scroll", onScroll);
    };
  }, [element]);

  const zoomTo = useCallback(
    (next: number, point?: Point) => {
      const to = clampZoom(next);
      const from = factorRef.current;
      if (element) {
        const x = point?.x ?? element.clientWidth / 2;
        const y = point?.y ?? element.clientHeight / 2;
        pendingScroll.current = {
          left: anchoredScroll(element.scrollLeft, x, from, to),
          top: anchoredScroll(element.scrollTop, y, from, to),
        };
      }
      setZoom(to);
    },
    [element],
  );

  useLayoutEffect(() => {
    const target = pendingScroll.current;
    if (!target || !element) return;
    pendingScroll.current = null;
    element.scrollLeft = target.left;
    element.scrollTop = target.top;
  }, [factor, element]);

  const zoomIn = useCallback((point?: Point) => zoomTo(zoomInFrom(factorRef.current), point), [zoomTo]);
  const zoomOut = useCallback((point?: Point) => zoomTo(zoomOutFrom(factorRef.current), point), [zoomTo]);
  const fitNow = useCallback(() => {
    pendingScroll.current = null;
    setZoom("fit");
    element?.scrollTo({ left: 0, top: 0 });
  }, [element]);

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.defaultPrevented || event.altKey || !hasModifier(event) || isTextEntry(event.target)) return;
      if (keysRef.current && !keysRef.current()) return;
      let act: (() => void) | undefined;
      if (event.key === "+" || event.key === "=" || event.code === "NumpadAdd") act = () => zoomIn();
      else if (event.key === "-" || event.code === "NumpadSubtract") act = () => zoomOut();
      else if (event.key === "0" || event.code === "Numpad0") act = fitNow;
      if (!act) return;
      event.preventDefault();
      act();
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, [zoomIn, zoomOut, fitNow]);

  useEffect(() => {
    if (!element) return;
    const onWheel = (event: WheelEvent) => {
      if (!event.ctrlKey && !event.metaKey) return;
      event.preventDefault();
      const rect = element.getBoundingClientRect();
      zoomTo(factorRef.current * wheelZoomFactor(event.deltaY, event.deltaMode), {
        x: event.clientX - rect.left,
        y: event.clientY - rect.top,
      });
    };
    element.addEventListener("wheel", onWheel, { passive: false });
    return () => element.removeEventListener("wheel", onWheel);
  }, [element, zoomTo]);

  useEffect(() => {
    const target = pinchTarget ?? element;
    if (!target || !element) return;
    let start = factorRef.current;
    const onStart = (event: Event) => {
      event.preventDefault();
      start = factorRef.current;
    };
    const onChange = (event: Event) => {
      event.preventDefault();
      const gesture = event as GestureLikeEvent;
      const rect = element.getBoundingClientRect();
      zoomTo(start * gesture.scale, { x: gesture.clientX - rect.left, y: gesture.clientY - rect.top });
    };
    target.addEventListener("gesturestart", onStart);
    target.addEventListener("gesturechange", onChange);
    return () => {
      target.removeEventListener("gesturestart", onStart);
      target.removeEventListener("gesturechange", onChange);
    };
  }, [pinchTarget, element, zoomTo]);

  return { area: setElement, zoom, factor, fitted: zoom === "fit" && atOrigin, zoomIn, zoomOut, fit: fitNow };
}

function HintedButton({ label, hint, onClick, disabled, children }: { label: string; hint: string; onClick: () => void; disabled?: boolean; children: ReactNode }) {
  return (
    <Tooltip>
      <TooltipTrigger render={<Button variant="ghost" size="icon" aria-label={label} disabled={disabled} onClick={onClick} />}>
        {children}
      </TooltipTrigger>
      <TooltipContent>
        {label} <Kbd>{hint}</Kbd>
      </TooltipContent>
    </Tooltip>
  );
}

export function ZoomControls({ zoom }: { zoom: ZoomState }) {
  return (
    <div role="group" aria-label="Yakınlaştırma" {...stylex.props(styles.controls)}>
      <HintedButton label="Uzaklaştır" hint={shortcutHint("-")} onClick={() => zoom.zoomOut()}>
        <Minus size={16} aria-hidden="true" />
      </HintedButton>
      <span aria-live="polite" {...stylex.props(styles.percent)}>
        {zoomPercentText(zoom.factor)}
      </span>
      <HintedButton label="Yakınlaştır" hint={shortcutHint("+")} onClick={() => zoom.zoomIn()}>
        <Plus size={16} aria-hidden="true" />
      </HintedButton>
      <HintedButton label="Genişliğe sığdır" hint={shortcutHint("0")} onClick={zoom.fit} disabled={zoom.fitted}>
        <MoveHorizontal size={16} aria-hidden="true" />
      </HintedButton>
    </div>
  );
}

/** The frame's document height once it has loaded, at least one A4 page; back to one page for new HTML. */
function usePageHeight(html: string): [number, (frame: HTMLIFrameElement) => void] {
  const [measured, setMeasured] = useState<{ html: string; height: number } | null>(null);
  const measure = useCallback(
    (frame: HTMLIFrameElement) => {
      const doc = frame.contentDocument;
      if (!doc) return;
      const height = Math.max(doc.documentElement?.scrollHeight ?? 0, doc.body?.scrollHeight ?? 0);
      setMeasured({ html, height: Math.max(MIN_PAGE_HEIGHT, Math.ceil(height)) });
    },
    [html],
  );
  return [measured?.html === html ? measured.height : MIN_PAGE_HEIGHT, measure];
}

export interface InvoicePreviewProps {
  html: string;
  /** Opens the full-screen viewer; without it the page is not clickable. */
  onOpen?: () => void;
  zoom: ZoomState;
  /** Floats under the page. */
  bar?: ReactNode;
}

export function InvoicePreview({ html, onOpen, zoom, bar }: InvoicePreviewProps) {
  const [height, measure] = usePageHeight(html);
  const factor = zoom.factor;
  const page = (
    <div {...stylex.props(styles.page)} style={{ width: PAGE_WIDTH, height, transform: `scale(${factor})` }}>
      <iframe
        title={PREVIEW_TITLE}
        sandbox={PREVIEW_SANDBOX}
        srcDoc={html}
        scrolling="no"
        tabIndex={-1}
        onLoad={(event) => measure(event.currentTarget)}
        {...stylex.props(styles.frame)}
        style={{ width: PAGE_WIDTH, height }}
      />
    </div>
  );
  const onKeyDown = (event: ReactKeyboardEvent) => {
    if (event.key !== "Enter" && event.key !== " ") return;
    event.preventDefault();
    onOpen?.();
  };
  return (
    <div ref={zoom.area} {...stylex.props(styles.area)}>
      <div {...stylex.props(styles.sizer)} style={{ width: PAGE_WIDTH * factor, height: height * factor }}>
        {onOpen ? (
          <div role="button" tabIndex={0} aria-label="Faturayı tam ekran aç" onClick={onOpen} onKeyDown={onKeyDown} {...stylex.props(styles.pageButton)}>
            {page}
          </div>
        ) : (
          page
        )}
      </div>
      {bar && (
        <div {...stylex.props(styles.bar)}>
          <div {...stylex.props(styles.barInner)}>{bar}</div>
        </div>
      )}
    </div>
  );
}

/** The pane's floating bar: its zoom and the way to full screen. */
export function PreviewBar({ zoom, onOpen }: { zoom: ZoomState; onOpen: () => void }) {
  return (
    <>
      <ZoomControls zoom={zoom} />
      <HintedButton label="Tam ekran" hint="Boşluk" onClick={onOpen}>
        <Maximize2 size={16} aria-hidden="true" />
      </HintedButton>
    </>
  );
}

export function usePaneZoom(): ZoomState {
  return useZoom({ keysActive: () => !isDialogOpen() });
}

export interface InvoiceViewerProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  html: string;
  title: string;
  downloadMenu?: ReactNode;
}

export function InvoiceViewer({ open, onOpenChange, html, title, downloadMenu }: InvoiceViewerProps) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      {open && (
        <DialogContent showCloseButton={false} style={styles.viewer}>
          <ViewerBody html={html} title={title} downloadMenu={downloadMenu} onClose={() => onOpenChange(false)} />
        </DialogContent>
      )}
    </Dialog>
  );
}

function ViewerBody({ html, title, downloadMenu, onClose }: { html: string; title: string; downloadMenu?: ReactNode; onClose: () => void }) {
  const [root, setRoot] = useState<HTMLDivElement | null>(null);
  const zoom = useZoom({ pinchTarget: root });
  return (
    <div ref={setRoot} {...stylex.props(styles.viewerBody)}>
      <header {...{ [DRAG_REGION_ATTRIBUTE]: "" }} {...stylex.props(styles.viewerHeader)}>
        <DialogTitle {...{ [DRAG_REGION_ATTRIBUTE]: "" }} style={styles.viewerTitle}>
          {title}
        </DialogTitle>
        <ZoomControls zoom={zoom} />
        {downloadMenu}
        <Button variant="ghost" size="icon" aria-label="Kapat" onClick={onClose}>
          <X size={16} aria-hidden="true" />
        </Button>
      </header>
      <InvoicePreview html={html} zoom={zoom} />
    </div>
  );
}

/** The portal's HTML scaled to the width of its box, for the editor's look at a created invoice. */
export function InvoicePreviewFrame({ html }: { html: string }) {
  const [box, setBox] = useState<{ width: number; height: number }>({ width: PAGE_WIDTH, height: MIN_PAGE_HEIGHT });
  const ref = useRef<HTMLDivElement | null>(null);
  useEffect(() => {
    const element = ref.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => setBox({ width: element.clientWidth, height: element.clientHeight }));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  const factor = box.width > 0 ? Math.min(1, box.width / PAGE_WIDTH) : 1;
  return (
    <div ref={ref} {...stylex.props(styles.thumb)}>
      <iframe
        title={PREVIEW_TITLE}
        sandbox=""
        srcDoc={html}
        scrolling="no"
        tabIndex={-1}
        {...stylex.props(styles.thumbFrame)}
        style={{
          width: Math.max(PAGE_WIDTH, box.width),
          height: box.height / factor,
          transform: `scale(${factor})`,
        }}
      />
    </div>
  );
}
