// The "classic" design: framed boxes with grey box titles.
import { Text, View } from "@react-pdf/renderer";
import type { ReactNode } from "react";

import {
  BLACK,
  BOX_FILL,
  BrandMark,
  COLUMN_KEYS,
  COLUMNS,
  columnLabels,
  companyName,
  DESCRIPTION_SPACE,
  EArchiveBlock,
  FIGURES,
  LIGHT_RULE,
  Lines,
  MUTED_TEXT,
  InvoicePage,
  type PageProps,
  PartyLines,
  RULE,
  size,
  type Style,
} from "./parts.tsx";

const FRAME: Style = { borderWidth: RULE, borderColor: BLACK };
const CELL_SPACE = 6;

function BoxTitle({ children }: { children: string }) {
  return (
    <Text
      style={{
        ...size(7),
        fontWeight: 500,
        backgroundColor: BOX_FILL,
        borderBottomWidth: RULE,
        borderBottomColor: BLACK,
        paddingHorizontal: 10,
        paddingVertical: 4,
      }}
    >
      {children}
    </Text>
  );
}

function Box({ title, style, children }: { title: string; style?: Style; children: ReactNode }) {
  return (
    <View style={{ ...FRAME, ...style }}>
      <BoxTitle>{title}</BoxTitle>
      <View style={{ paddingHorizontal: 10, paddingVertical: 8, ...size(8.5) }}>{children}</View>
    </View>
  );
}

function Header({ model, view }: PageProps) {
  const hasLogo = Boolean(model.company.logo);
  const labelCell: Style = {
    width: 100,
    borderRightWidth: RULE,
    borderRightColor: LIGHT_RULE,
    ...size(7.5),
    ...MUTED_TEXT,
    paddingHorizontal: 8,
    paddingVertical: 4,
  };
  return (
    <View style={{ ...FRAME, flexDirection: "row" }}>
      <View style={{ flexGrow: 1, flexBasis: 0, padding: 10, ...size(8.5) }}>
        <BrandMark model={model} view={view} />
        {hasLogo ? <Text style={{ ...size(9), fontWeight: 500, marginTop: 8 }}>{companyName(model, view)}</Text> : null}
        <View style={{ marginTop: hasLogo ? 0 : 6 }}>
          <PartyLines lines={view.sender} />
        </View>
      </View>
      <View style={{ width: 290, borderLeftWidth: RULE, borderLeftColor: BLACK }}>
        <Text style={{ ...size(13), fontWeight: 500, letterSpacing: 0.6, textAlign: "center", marginVertical: 8 }}>
          {view.upper(view.t.invoice)}
        </Text>
        {view.meta.map((pair) => (
          <View key={pair.label} style={{ flexDirection: "row", borderTopWidth: RULE, borderTopColor: LIGHT_RULE }}>
            <Lines style={labelCell} text={view.stack(pair.label)} />
            <Text style={{ ...FIGURES, flexGrow: 1, flexBasis: 0, ...size(7.5), paddingHorizontal: 8, paddingVertical: 4 }}>
              {pair.value}
            </Text>
          </View>
        ))}
      </View>
    </View>
  );
}

function Recipient({ model, view }: PageProps) {
  return (
    <View wrap={false} style={{ marginTop: 10 }}>
      <Box title={view.upper(view.t.billedTo)}>
        <Text style={{ ...size(9), fontWeight: 500 }}>{model.recipient.title}</Text>
        <PartyLines lines={view.recipient} />
      </Box>
    </View>
  );
}

function ItemTable({ view }: PageProps) {
  const labels = columnLabels(view);
  const description: Style = { flexGrow: 1, flexBasis: 0, paddingLeft: CELL_SPACE, paddingRight: DESCRIPTION_SPACE };
  const column = (key: keyof typeof COLUMNS): Style => ({
    width: COLUMNS[key],
    paddingHorizontal: CELL_SPACE,
    textAlign: "right",
  });
  const last = view.rows.length - 1;
  return (
    <View style={{ marginTop: 12 }}>
      <View
        fixed
        style={{
          ...FRAME,
          flexDirection: "row",
          alignItems: "flex-end",
          backgroundColor: BOX_FILL,
          ...size(7),
          fontWeight: 500,
          paddingVertical: 5,
        }}
      >
        <Lines style={description} text={view.stack(view.upper(labels.description))} />
        {COLUMN_KEYS.map((key) => (
          <Lines key={key} style={column(key)} text={view.stack(view.upper(labels[key]))} />
        ))}
      </View>
      {view.rows.map((row, index) => (
        <View
          key={`${index}:${row.id}`}
          wrap={false}
          style={{
            flexDirection: "row",
            borderLeftWidth: RULE,
            borderRightWidth: RULE,
            borderBottomWidth: RULE,
            borderLeftColor: BLACK,
            borderRightColor: BLACK,
            borderBottomColor: index === last ? BLACK : LIGHT_RULE,
            paddingVertical: 6,
          }}
        >
          <View style={description}>
            <Lines text={row.name} />
            {row.discount ? <Text style={{ ...size(7.5), ...MUTED_TEXT, marginTop: 2 }}>{row.discount}</Text> : null}
          </View>
          {COLUMN_KEYS.map((key) => (
            <Text key={key} style={{ ...FIGURES, ...column(key) }}>
              {row[key]}
            </Text>
          ))}
        </View>
      ))}
    </View>
  );
}

function Summary({ model, view }: PageProps) {
  const row: Style = {
    flexDirection: "row",
    justifyContent: "space-between",
    gap: 8,
    paddingHorizontal: 10,
    paddingVertical: 3.5,
  };
  return (
    <View
      wrap={false}
      style={{ marginTop: 10, flexDirection: "row", justifyContent: "space-between", gap: 16, alignItems: "flex-start" }}
    >
      <EArchiveBlock model={model} view={view} />
      <View style={{ width: 250 }}>
        <View style={FRAME}>
          {view.totals.map((total) => (
            <View key={total.label} style={{ ...row, borderBottomWidth: RULE, borderBottomColor: LIGHT_RULE }}>
              <Text style={MUTED_TEXT}>{total.label}</Text>
              <Text style={FIGURES}>{total.value}</Text>
            </View>
          ))}
          <View style={{ ...row, paddingVertical: 6, alignItems: "center" }}>
            <Lines style={size(8.5)} text={view.stack(view.upper(view.t.total))} />
            <Text style={{ ...FIGURES, ...size(14, 1.2) }}>{view.total}</Text>
          </View>
          {view.payable ? (
            <View style={{ ...row, borderTopWidth: RULE, borderTopColor: LIGHT_RULE }}>
              <Lines text={view.stack(view.payable.label)} />
              <Text style={FIGURES}>{view.payable.value}</Text>
            </View>
          ) : null}
        </View>
        {view.exchange.map((entry) => (
          <View
            key={entry.label}
            style={{ flexDirection: "row", justifyContent: "space-between", gap: 8, marginTop: 3, ...size(7.5), ...MUTED_TEXT }}
          >
            <Text>{entry.label}</Text>
            <Text style={FIGURES}>{entry.value}</Text>
          </View>
        ))}
      </View>
    </View>
  );
}

function Details({ model, view }: PageProps) {
  const hasNote = model.note.trim() !== "";
  if (view.bank.length === 0 && !hasNote) return null;
  return (
    <View wrap={false} style={{ marginTop: 14, flexDirection: "row", gap: 12 }}>
      {view.bank.length > 0 ? (
        <Box title={view.upper(view.t.bankDetails)} style={{ width: 300 }}>
          {view.bank.map((entry, index) => (
            <View key={entry.label} style={{ flexDirection: "row", marginTop: index === 0 ? 0 : 2 }}>
              <Lines style={{ width: 92, paddingRight: 8, ...MUTED_TEXT }} text={view.stack(entry.label)} />
              <Text style={{ flexGrow: 1, flexBasis: 0, ...(entry.figures ? FIGURES : {}) }}>{entry.value}</Text>
            </View>
          ))}
        </Box>
      ) : null}
      {hasNote ? (
        <Box title={view.upper(view.t.note)} style={{ flexGrow: 1, flexBasis: 0 }}>
          <Lines text={model.note} />
        </Box>
      ) : null}
    </View>
  );
}

export function ClassicInvoicePage(props: PageProps) {
  return (
    <InvoicePage>
      <Header {...props} />
      <Recipient {...props} />
      <ItemTable {...props} />
      <Summary {...props} />
      <Details {...props} />
    </InvoicePage>
  );
}
