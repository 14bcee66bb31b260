import { BLANK_RECIPIENT } from "../../records";
import type { Customer } from "../../records";
import { useStore } from "../../store";
import { CustomerDetail, useIssueInvoice } from "./customer-detail";
import { customerLabel } from "../editor/recipient-rules";
import { customerMatches, customerSubtitle } from "./customer-rows";
import { RecordsScreen, type RecordTexts } from "./records-screen";

const TEXTS: RecordTexts = {
  screenTitle: "Müşteriler",
  newButton: "Yeni müşteri",
  emptyTitle: "Henüz müşteri yok",
  emptyText:
    "Kestiğin her faturanın müşterisi buraya kendiliğinden kaydedilir. Sonraki faturada müşteriyi seçmen yeter, bilgileri ve varsayılanları hazır gelir.",
  listLabel: "Müşteriler",
  searchPlaceholder: "Müşteri ara",
  noMatch: "Aramayla eşleşen müşteri yok",
  deleteToast: "Müşteri silindi",
  dialogTitle: "Müşteri silinsin mi?",
  dialogText: (label) => `${label} müşterilerinden silinir. Kestiğin faturalar etkilenmez. Bu işlem geri alınamaz.`,
};

export function CustomersPage() {
  const store = useStore();
  const issue = useIssueInvoice();
  return (
    <RecordsScreen<Customer>
      texts={TEXTS}
      widthKey="musteriler-list-width"
      records={store.savedRecipients}
      setRecords={(update) => store.setSavedRecipients(update)}
      matches={customerMatches}
      row={(customer) => ({ title: customerLabel(customer), subtitle: customerSubtitle(customer) })}
      label={customerLabel}
      create={() => ({ ...BLANK_RECIPIENT, id: store.newId() })}
      detail={({ record, justCreated, onChange, onDelete }) => (
        <CustomerDetail
          autoFocusTitle={justCreated}
          customer={record}
          onChange={onChange}
          onDelete={onDelete}
          onIssue={() => issue(record)}
        />
      )}
    />
  );
}
