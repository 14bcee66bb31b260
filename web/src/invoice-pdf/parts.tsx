// What both invoice designs draw alike: the A4 page with its margins and page number, the brand mark,
// the party lines, the e-archive block with its QR code and the item table's columns.
import { Image, Page, Rect, Svg, Text, View, type Styles } from "@react-pdf/renderer";
import type { ReactNode } from "react";

import type { PdfModel } from "../invoice/index.ts";
import { FIGURES_FONT, TEXT_FONT } from "./fonts.ts";
import { qrDrawing } from "./qr.ts";
import type { InvoicePdfView, PartyLine } from "./view.ts";

export type Style = Styles[string];

export const BLACK = "#000000";
export const MUTED = "#8a8a8a";
export const LIGHT_RULE = "#d4d4d4";
export const BOX_FILL = "#f5f5f5";
export const RULE = 0.75;

const PAGE_STYLE: Style = {
  paddingTop: 48,
  paddingLeft: 48,
  paddingRight: 48,
  paddingBottom: 56,
  fontFamily: TEXT_FONT,
  fontSize: 9,
  lineHeight: 1.4,
  color: BLACK,
};

/**
 * A type size with the body's line spacing. The engine turns a line height into points where it is
 * declared, so every element that changes the size declares it again.
 */
export function size(fontSize: number, lineHeight = 1.4): Style {
  return { fontSize, lineHeight };
}

export const FIGURES: Style = { fontFamily: FIGURES_FONT };
export const MUTED_TEXT: Style = { color: MUTED };

/** The item table's fixed columns, right of the description; all right-aligned. */
export const COLUMNS = { quantity: 70, unitPrice: 80, vat: 44, amount: 84 } as const;
export const DESCRIPTION_SPACE = 12;

export type ColumnKey = keyof typeof COLUMNS;
export const COLUMN_KEYS: readonly ColumnKey[] = ["quantity", "unitPrice", "vat", "amount"];

export interface PageProps {
  model: PdfModel;
  view: InvoicePdfView;
}

export function companyName(model: PdfModel, view: InvoicePdfView): string {
  return model.company.name !== "" ? model.company.name : view.t.companyNameFallback;
}

export function BrandMark({ model, view }: PageProps) {
  const { logo } = model.company;
  if (logo) return <Image src={logo} style={{ maxWidth: 180, maxHeight: 44, objectFit: "contain", objectPosition: "left" }} />;
  return <Text style={{ ...size(14, 1), fontWeight: 500 }}>{companyName(model, view)}</Text>;
}

/**
 * A text of several lines, one text element per line: the fonts have no glyph for a line break, and
 * the engine would reach for a built-in font that is not embedded.
 */
export function Lines({ text, style }: { text: string; style?: Style }) {
  return (
    <View style={style}>
      {text.split(/\r?\n/u).map((line, index) => (
        <Text key={index}>{line === "" ? " " : line}</Text>
      ))}
    </View>
  );
}

export function PartyLines({ lines }: { lines: readonly PartyLine[] }) {
  return lines.map((line, index) => (
    <Text key={index}>
      {line.label !== undefined ? <Text style={MUTED_TEXT}>{`${line.label} `}</Text> : null}
      <Text style={line.figures ? FIGURES : undefined}>{line.text}</Text>
    </Text>
  ));
}

export function QrCode({ value }: { value: string }) {
  const { size, runs } = qrDrawing(value);
  return (
    <Svg width={76} height={76} viewBox={`0 0 ${size} ${size}`}>
      {runs.map((run) => (
        <Rect key={`${run.y}:${run.x}`} x={run.x} y={run.y} width={run.width} height={1} fill={BLACK} />
      ))}
    </Svg>
  );
}

export function EArchiveBlock({ model, view }: PageProps) {
  const { gibNumber, ettn, qrValue } = model;
  if (!gibNumber && !ettn) return <View />;
  const { t } = view;
  return (
    <View style={{ flexDirection: "row", gap: 10, alignItems: "flex-start", flexShrink: 1 }}>
      {qrValue ? <QrCode value={qrValue} /> : null}
      <View style={{ ...size(7, 1.5), flexShrink: 1 }}>
        <Text style={{ fontWeight: 500 }}>{t.eArchiveInvoice}</Text>
        {gibNumber ? (
          <Text>
            <Text style={MUTED_TEXT}>{`${t.gibNumber} `}</Text>
            <Text style={FIGURES}>{gibNumber}</Text>
          </Text>
        ) : null}
        {ettn ? <Text style={MUTED_TEXT}>{t.ettn}</Text> : null}
        {ettn ? <Text style={FIGURES}>{ettn}</Text> : null}
      </View>
    </View>
  );
}

/** The header labels of the item table, in column order after the description. */
export function columnLabels(view: InvoicePdfView): Record<ColumnKey | "description", string> {
  const { t } = view;
  return { description: t.description, quantity: t.quantity, unitPrice: t.unitPrice, vat: t.vat, amount: t.amount };
}

function PageNumber() {
  return (
    <Text
      fixed
      style={{
        position: "absolute",
        bottom: 24,
        left: 48,
        right: 48,
        textAlign: "right",
        fontFamily: FIGURES_FONT,
        fontSize: 7.5,
        // A text drawn by a render function lays out empty here once it has a line height.
        lineHeight: "",
        color: MUTED,
      }}
      render={({ pageNumber, totalPages }) => (totalPages > 1 ? `${pageNumber} / ${totalPages}` : " ")}
    />
  );
}

/** The page every design draws on: A4, the body's type and margins, the page number at the foot. */
export function InvoicePage({ children }: { children: ReactNode }) {
  return (
    <Page size="A4" style={PAGE_STYLE}>
      {children}
      <PageNumber />
    </Page>
  );
}
