// What the own invoice PDF shows, in words and formatted figures, so that both designs only lay it out.
import {
  formatPdfAmount,
  formatPdfDate,
  formatPdfMoney,
  formatPdfPercent,
  formatPdfQuantity,
  formatPdfRate,
  invoiceTotals,
  lineTotals,
  lowerTurkish,
  parseRateNumber,
  PDF_LABELS,
  pdfCountryName,
  roundMoney,
  upperCaseLabel,
  vatBreakdown,
  type PdfLabels,
  type PdfModel,
} from "../invoice/index.ts";

/** A line about a party: an optional label shown muted, then the text. */
export interface PartyLine {
  label?: string;
  text: string;
  /** Numbers and codes take the tabular figures. */
  figures?: boolean;
}

export interface LabelValue {
  label: string;
  value: string;
  figures?: boolean;
}

export interface InvoicePdfRow {
  id: string;
  name: string;
  quantity: string;
  unitPrice: string;
  vat: string;
  amount: string;
  discount?: string;
}

export interface InvoicePdfView {
  t: PdfLabels;
  sender: PartyLine[];
  recipient: PartyLine[];
  meta: LabelValue[];
  rows: InvoicePdfRow[];
  totals: LabelValue[];
  total: string;
  payable?: LabelValue;
  exchange: LabelValue[];
  bank: LabelValue[];
  stack(label: string): string;
  upper(label: string): string;
}

const MINUS = "\u2212";

function nonEmptyLines(text: string): string[] {
  return text
    .split("\n")
    .map((line) => line.trim())
    .filter((line) => line !== "");
}

function senderLines(model: PdfModel, t: PdfLabels): PartyLine[] {
  const { company } = model;
  const lines: PartyLine[] = nonEmptyLines(company.address).map((text) => ({ text }));
  if (company.taxID !== "") lines.push({ label: t.taxID, text: company.taxID, figures: true });
  if (company.taxOffice !== "") lines.push({ label: t.taxOffice, text: company.taxOffice });
  if (company.phone !== "") lines.push({ text: company.phone, figures: true });
  if (company.email !== "") lines.push({ text: company.email });
  return lines;
}

function recipientLines(model: PdfModel, t: PdfLabels): PartyLine[] {
  const { recipient } = model;
  const lines: PartyLine[] = [];
  const person = [recipient.name, recipient.surname]
    .map((part) => part.trim())
    .filter((part) => part !== "")
    .join(" ");
  if (person !== "" && person !== recipient.title.trim()) lines.push({ text: person });
  lines.push(...nonEmptyLines(recipient.fullAddress).map((text) => ({ text })));
  const address = lowerTurkish(recipient.fullAddress);
  const place = [recipient.district, recipient.city]
    .map((part) => part.trim())
    .filter((part) => part !== "" && !address.includes(lowerTurkish(part)))
    .join(", ");
  if (place !== "") lines.push({ text: place });
  if (recipient.country.trim() !== "") lines.push({ text: pdfCountryName(model.language, recipient.country.trim()) });
  if (recipient.taxIDOrTRID !== "") lines.push({ label: t.taxID, text: recipient.taxIDOrTRID, figures: true });
  if (recipient.taxOffice !== "") lines.push({ label: t.taxOffice, text: recipient.taxOffice });
  return lines;
}

function metaPairs(model: PdfModel, t: PdfLabels): LabelValue[] {
  const language = model.language;
  const pairs: LabelValue[] = [];
  if (model.gibNumber) pairs.push({ label: t.invoiceNumber, value: model.gibNumber, figures: true });
  pairs.push({ label: t.date, value: formatPdfDate(language, model.date), figures: true });
  if (model.dueDate) pairs.push({ label: t.dueDate, value: formatPdfDate(language, model.dueDate), figures: true });
  if (model.ettn) pairs.push({ label: t.ettn, value: model.ettn, figures: true });
  return pairs;
}

function bankRows(model: PdfModel, t: PdfLabels): LabelValue[] {
  const { company } = model;
  const rows: LabelValue[] = [];
  const add = (label: string, value: string, figures = false) => {
    if (value !== "") rows.push({ label, value, figures });
  };
  add(t.bankName, company.bankName);
  add(t.accountHolder, company.accountHolder);
  add(t.iban, company.iban, true);
  add(t.swiftCode, company.swiftCode, true);
  add(t.bankAddress, company.bankAddress);
  return rows;
}

export function buildInvoicePdfView(model: PdfModel): InvoicePdfView {
  const language = model.language;
  const t = PDF_LABELS[language];
  const amount = (value: number) => formatPdfAmount(language, value, 2);
  const currency = model.settings.currency;

  const rows: InvoicePdfRow[] = model.items.map((item) => {
    const line = lineTotals(item);
    const row: InvoicePdfRow = {
      id: item.id,
      name: item.name,
      quantity: formatPdfQuantity(language, item.quantity, item.unitType),
      unitPrice: amount(item.unitPrice),
      vat: formatPdfPercent(language, item.VATRate),
      amount: amount(line.gross),
    };
    if (line.discount > 0) row.discount = `${t.discount} ${MINUS}${amount(line.discount)}`;
    return row;
  });

  const sums = invoiceTotals(model.items);
  const totals: LabelValue[] = [{ label: t.subtotal, value: amount(sums.gross), figures: true }];
  if (sums.discount > 0) totals.push({ label: t.discount, value: `${MINUS}${amount(sums.discount)}`, figures: true });
  for (const entry of vatBreakdown(model.items))
    totals.push({ label: `${t.vat} ${formatPdfPercent(language, entry.rate)}`, value: amount(entry.vat), figures: true });

  const payment = Number.isFinite(model.paymentTotal) ? model.paymentTotal : model.total;
  const view: InvoicePdfView = {
    t,
    sender: senderLines(model, t),
    recipient: recipientLines(model, t),
    meta: metaPairs(model, t),
    rows,
    totals,
    total: formatPdfMoney(language, currency, model.total),
    exchange: [],
    bank: bankRows(model, t),
    stack: (label) => label.replace(" / ", "\n"),
    upper: (label) => upperCaseLabel(language, label),
  };
  if (roundMoney(payment) !== roundMoney(model.total))
    view.payable = { label: t.paymentTotal, value: formatPdfMoney(language, currency, payment), figures: true };

  const rate = currency === "TRY" ? undefined : parseRateNumber(model.settings.currencyRate);
  if (rate !== undefined && rate !== 0) {
    view.exchange = [
      { label: t.exchangeRate, value: `1 ${currency} = ${formatPdfRate(language, rate)} TRY`, figures: true },
      {
        label: t.totalInTRY,
        value: formatPdfMoney(language, "TRY", roundMoney(roundMoney(payment) * rate)),
        figures: true,
      },
    ];
  }
  return view;
}
