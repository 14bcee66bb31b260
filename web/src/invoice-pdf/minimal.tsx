// The "minimal" design: thin rules and open space.
import { Text, View } from "@react-pdf/renderer";

import {
  BLACK,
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
} from "./parts.tsx";

const SMALL_LABEL = { ...size(7.5), ...MUTED_TEXT };

function Header({ model, view }: PageProps) {
  return (
    <View
      style={{
        flexDirection: "row",
        justifyContent: "space-between",
        alignItems: model.company.logo ? "center" : "flex-end",
      }}
    >
      <BrandMark model={model} view={view} />
      <Text style={{ ...size(20, 1), fontWeight: 500, textAlign: "right" }}>{view.t.invoice}</Text>
    </View>
  );
}

function Meta({ view }: PageProps) {
  return (
    <View style={{ marginTop: 32, flexDirection: "row", flexWrap: "wrap", columnGap: 20, rowGap: 14 }}>
      {view.meta.map((pair) => (
        <View key={pair.label}>
          <Text style={{ ...SMALL_LABEL, marginBottom: 4 }}>{pair.label}</Text>
          <Text style={FIGURES}>{pair.value}</Text>
        </View>
      ))}
    </View>
  );
}

function Parties({ model, view }: PageProps) {
  const column = { flexGrow: 1, flexBasis: 0 };
  const name = { ...size(9), fontWeight: 500 };
  return (
    <View style={{ marginTop: 28, flexDirection: "row", gap: 32, ...size(8.5) }}>
      <View style={column}>
        <Text style={SMALL_LABEL}>{view.t.from}</Text>
        <Text style={name}>{companyName(model, view)}</Text>
        <PartyLines lines={view.sender} />
      </View>
      <View style={column}>
        <Text style={SMALL_LABEL}>{view.t.billedTo}</Text>
        <Text style={name}>{model.recipient.title}</Text>
        <PartyLines lines={view.recipient} />
      </View>
    </View>
  );
}

function ItemTable({ view }: PageProps) {
  const labels = columnLabels(view);
  const description = { flexGrow: 1, flexBasis: 0, paddingRight: DESCRIPTION_SPACE };
  return (
    <View style={{ marginTop: 32 }}>
      <View
        fixed
        style={{
          flexDirection: "row",
          alignItems: "flex-end",
          borderBottomWidth: RULE,
          borderBottomColor: BLACK,
          paddingBottom: 6,
          ...SMALL_LABEL,
        }}
      >
        <Lines style={description} text={view.stack(labels.description)} />
        {COLUMN_KEYS.map((key) => (
          <Lines key={key} style={{ width: COLUMNS[key], textAlign: "right" }} text={view.stack(labels[key])} />
        ))}
      </View>
      {view.rows.map((row, index) => (
        <View
          key={`${index}:${row.id}`}
          wrap={false}
          style={{ flexDirection: "row", borderBottomWidth: RULE, borderBottomColor: LIGHT_RULE, paddingVertical: 8 }}
        >
          <View style={description}>
            <Lines text={row.name} />
            {row.discount ? <Text style={{ ...SMALL_LABEL, marginTop: 2 }}>{row.discount}</Text> : null}
          </View>
          {COLUMN_KEYS.map((key) => (
            <Text key={key} style={{ ...FIGURES, width: COLUMNS[key], textAlign: "right" }}>
              {row[key]}
            </Text>
          ))}
        </View>
      ))}
    </View>
  );
}

function Summary({ model, view }: PageProps) {
  const row = { flexDirection: "row", justifyContent: "space-between", paddingVertical: 2.5, gap: 8 } as const;
  return (
    <View
      wrap={false}
      style={{ marginTop: 14, flexDirection: "row", justifyContent: "space-between", gap: 16, alignItems: "flex-start" }}
    >
      <EArchiveBlock model={model} view={view} />
      <View style={{ width: 236 }}>
        {view.totals.map((total) => (
          <View key={total.label} style={row}>
            <Text style={{ ...size(8.5), ...MUTED_TEXT }}>{total.label}</Text>
            <Text style={FIGURES}>{total.value}</Text>
          </View>
        ))}
        <View
          style={{
            flexDirection: "row",
            justifyContent: "space-between",
            alignItems: "flex-end",
            gap: 8,
            marginTop: 6,
            paddingTop: 8,
            borderTopWidth: RULE,
            borderTopColor: BLACK,
          }}
        >
          <Lines style={size(9)} text={view.stack(view.t.total)} />
          <Text style={{ ...FIGURES, ...size(16, 1.2) }}>{view.total}</Text>
        </View>
        {view.payable ? (
          <View style={row}>
            <Lines text={view.stack(view.payable.label)} />
            <Text style={FIGURES}>{view.payable.value}</Text>
          </View>
        ) : null}
        {view.exchange.map((entry) => (
          <View key={entry.label} style={{ ...row, paddingVertical: 0, marginTop: 2, ...SMALL_LABEL }}>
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
  const heading = { ...SMALL_LABEL, marginBottom: 6 };
  return (
    <View wrap={false} style={{ marginTop: 32, flexDirection: "row", gap: 32 }}>
      {view.bank.length > 0 ? (
        <View style={{ width: 300 }}>
          <Text style={heading}>{view.t.bankDetails}</Text>
          {view.bank.map((entry, index) => (
            <View key={entry.label} style={{ flexDirection: "row", marginTop: index === 0 ? 0 : 3 }}>
              <Lines style={{ width: 92, paddingRight: 8, ...size(8), ...MUTED_TEXT }} text={view.stack(entry.label)} />
              <Text style={{ flexGrow: 1, flexBasis: 0, ...size(8.5), ...(entry.figures ? FIGURES : {}) }}>
                {entry.value}
              </Text>
            </View>
          ))}
        </View>
      ) : null}
      {hasNote ? (
        <View style={{ flexGrow: 1, flexBasis: 0 }}>
          <Text style={heading}>{view.t.note}</Text>
          <Lines style={size(8.5)} text={model.note} />
        </View>
      ) : null}
    </View>
  );
}

export function MinimalInvoicePage(props: PageProps) {
  return (
    <InvoicePage>
      <Header {...props} />
      <Meta {...props} />
      <Parties {...props} />
      <ItemTable {...props} />
      <Summary {...props} />
      <Details {...props} />
    </InvoicePage>
  );
}
