import { matchesSearch } from "@korvane/ui";
import { commonCustomerCurrency } from "../../invoice/customers";
import { formatPriceWithCurrency } from "../../invoice/price-conversion";
import { formatPlainNumber } from "../../invoice/numbers";
import { unitLabel } from "../../invoice/units";
import type { Service } from "../../records";
import { useStore } from "../../store";
import { RecordsScreen, type RecordTexts } from "../customers/records-screen";
import { ServiceDetail, serviceName } from "./service-detail";

const TEXTS: RecordTexts = {
  screenTitle: "Hizmetler",
  newButton: "Yeni hizmet",
  emptyTitle: "Henüz hizmet yok",
  emptyText: "Kestiğin faturalardaki hizmetler burada kendiliğinden birikir. Sık kullandığın bir hizmeti şimdiden de ekleyebilirsin.",
  listLabel: "Hizmetler",
  searchPlaceholder: "Hizmet ara",
  noMatch: "Aramayla eşleşen hizmet yok",
  deleteToast: "Hizmet silindi",
  dialogTitle: "Hizmet silinsin mi?",
  dialogText: (label) => `${label} hizmetlerinden silinir. Kestiğin faturalar etkilenmez. Bu işlem geri alınamaz.`,
};

export function serviceSubtitle(service: Service): string {
  const parts = [`${formatPlainNumber(service.quantity)} ${unitLabel(service.unitType) ?? service.unitType}`, `KDV %${service.VATRate}`];
  if (!service.currency) parts.push("Para birimi yok");
  return parts.join(" · ");
}

export function ServicesPage() {
  const store = useStore();
  return (
    <RecordsScreen<Service>
      texts={TEXTS}
      widthKey="hizmetler-list-width"
      records={store.savedItems}
      setRecords={(update) => store.setSavedItems(update)}
      matches={(service, query) => matchesSearch(query, service.name)}
      row={(service) => ({
        title: serviceName(service),
        subtitle: serviceSubtitle(service),
        trailing: formatPriceWithCurrency(service.unitPrice, service.currency),
      })}
      label={serviceName}
      create={() => ({
        id: store.newId(),
        name: "",
        quantity: 1,
        unitPrice: 0,
        VATRate: 20,
        ...store.defaultItemAdvanced,
        currency: commonCustomerCurrency(store.savedRecipients) ?? "TRY",
      })}
      detail={({ record, justCreated, onChange, onDelete }) => (
        <ServiceDetail autoFocusName={justCreated} item={record} onChange={onChange} onDelete={onDelete} />
      )}
    />
  );
}
