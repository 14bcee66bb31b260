// The Turkish title and screen description of every agent tool, and whether it needs the switch
// that lets agents act. Its key order is the order of the tool list.

export interface ToolTitle {
  title: string;
  description: string;
  gated?: true;
}

export const TOOL_TITLES = {
  list_invoices: {
    title: "Faturaları listele",
    description: "İki tarih arasındaki faturalar, en fazla 31 gün. Duruma ve alıcıya göre süzer.",
  },
  get_invoice: { title: "Faturayı getir", description: "Bir faturanın alıcısı, satırları ve tutarları ya da GİB görünümü" },
  create_invoice: { title: "Taslak oluştur", description: "İmzasız taslak oluşturur, Yeni fatura’daki kurallarla" },
  duplicate_invoice: { title: "Tekrar kes", description: "Bir faturadan bugünün tarihiyle yeni bir taslak oluşturur" },
  download_invoice: {
    title: "Faturayı indir",
    description: "Korvane PDF’ini, e-Arşiv PDF’ini ya da GİB’in ZIP’ini İndirilenler’e kaydeder",
  },
  request_signing_sms: {
    title: "SMS şifresi iste",
    description: "Taslakları onaylamak için GİB’den telefonuna SMS şifresi ister",
    gated: true,
  },
  sign_invoices: {
    title: "Taslakları onayla",
    description: "Ajana yazdığın SMS şifresiyle taslakları onaylar. Onaylanan fatura kesinleşir.",
    gated: true,
  },
  delete_draft: {
    title: "Taslağı sil",
    description: "İmzasız bir taslağı GİB’den siler. Onaylı faturalara dokunmaz.",
    gated: true,
  },
  list_customers: { title: "Müşterileri listele", description: "Kayıtlı müşteriler ve fatura varsayılanları" },
  get_customer: { title: "Müşteriyi getir", description: "Bir müşterinin bilgileri ve fatura varsayılanları" },
  create_customer: { title: "Müşteri ekle", description: "Yeni bir müşteri kaydeder" },
  update_customer: {
    title: "Müşteriyi güncelle",
    description: "Bir müşterinin bilgilerini ya da varsayılanlarını değiştirir",
  },
  delete_customer: {
    title: "Müşteriyi sil",
    description: "Bir müşteriyi kayıtlardan siler. Kestiğin faturalar etkilenmez.",
    gated: true,
  },
  list_services: {
    title: "Hizmetleri listele",
    description: "Kayıtlı hizmetler, fiyatları, para birimleri ve KDV oranları",
  },
  get_service: { title: "Hizmeti getir", description: "Bir hizmetin fiyatı, birimi ve KDV oranı" },
  create_service: { title: "Hizmet ekle", description: "Yeni bir hizmet kaydeder" },
  update_service: {
    title: "Hizmeti güncelle",
    description: "Bir hizmetin adını, fiyatını ya da KDV oranını değiştirir",
  },
  delete_service: {
    title: "Hizmeti sil",
    description: "Bir hizmeti kayıtlardan siler. Kestiğin faturalar etkilenmez.",
    gated: true,
  },
  list_companies: {
    title: "Şirketleri listele",
    description: "Korvane’deki şirketler ve seçili olan. Araçlar seçili şirketle çalışır.",
  },
  get_company_details: {
    title: "Firma bilgilerini getir",
    description: "PDF’e basılan firma ve banka bilgileri, PDF tasarımı",
  },
  update_company_details: {
    title: "Firma bilgilerini güncelle",
    description: "PDF’e basılan firma ve banka bilgilerini, IBAN dahil, değiştirir",
    gated: true,
  },
  get_exchange_rate: { title: "Kuru getir", description: "TCMB’nin bir fatura tarihi için döviz alış kuru" },
  check_gib_connection: {
    title: "GİB bağlantısını dene",
    description: "Kayıtlı kullanıcı koduyla GİB’e girip çıkar. Şifre ajana gitmez.",
  },
  lookup_taxpayer: {
    title: "Mükellefi bul",
    description: "Bir VKN ya da TCKN için GİB kaydındaki unvanı ya da adı soyadı ve vergi dairesini getirir",
  },
  close_gib_session: {
    title: "GİB oturumunu kapat",
    description: "e-Arşiv portalında açık kalan oturumu kapatır",
    gated: true,
  },
  scan_gib_import: {
    title: "Eski faturaları tara",
    description: "Onaylı faturalardan kaydedilecek müşterileri ve hizmetleri bulur",
  },
  apply_gib_import: {
    title: "Taranan kayıtları ekle",
    description: "Taramada seçilen müşterileri ve hizmetleri kaydeder. Kayıtlı olanlara dokunmaz.",
  },
} as const satisfies Record<string, ToolTitle>;

export type ToolName = keyof typeof TOOL_TITLES;

const titles: Readonly<Record<string, ToolTitle>> = TOOL_TITLES;

export function toolTitle(name: string): string {
  return Object.hasOwn(titles, name) ? titles[name]!.title : name;
}

export function isGatedTool(name: string): boolean {
  return Object.hasOwn(titles, name) && titles[name]!.gated === true;
}
