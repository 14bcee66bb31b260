// The portal's named commands, each one dispatch call with the parameter object in the member
// order the portal's own pages send.
import { addDays, readPortalDate, writePortalDate } from "./dates";
import type { DraftInput } from "../invoice/invoice-shapes";
import { upperTurkish } from "../invoice/turkish";
import type { GibIdentity } from "../records";
import { GibError, type GibErrorCode, gibErrorFromMessage } from "./errors";
import { moneyText, unitPriceText } from "./money";
import type { PortalReply, PortalSession } from "./session";

export type { DraftInput } from "../invoice/invoice-shapes";

/** One element of the list command's `data`, kept whole: deleting a draft sends it back. */
export type PortalInvoiceRow = Record<string, unknown> & {
  ettn?: unknown;
  belgeNumarasi?: unknown;
  belgeTarihi?: unknown;
  aliciUnvanAdSoyad?: unknown;
  aliciVknTckn?: unknown;
  onayDurumu?: unknown;
  iptalItiraz?: unknown;
  iptalItirazDurumu?: unknown;
};

export type { GibIdentity } from "../records";

export interface TaxpayerInfo {
  name: string;
  surname: string;
  taxOffice: string;
  title: string;
}

export interface DateChunk {
  startDate: string;
  endDate: string;
}

export interface CreatedDraft {
  uuid: string;
  date: string;
  response: PortalReply;
}

export type DispatchCommand = (
  session: PortalSession,
  cmd: string,
  pageName: string,
  params?: unknown,
  defaultCode?: GibErrorCode,
) => Promise<PortalReply>;

export interface PortalCommands {
  createDraftInvoice(session: PortalSession, draft: DraftInput): Promise<CreatedDraft>;
  getDrafts(
    session: PortalSession,
    start: string,
    end: string,
    options?: { signal?: AbortSignal },
  ): Promise<PortalInvoiceRow[]>;
  getInvoiceDetail(session: PortalSession, ettn: string): Promise<unknown>;
  getInvoiceHTML(session: PortalSession, ettn: string, onayDurumu: string): Promise<unknown>;
  getUserInfo(session: PortalSession): Promise<GibIdentity>;
  getTaxpayer(session: PortalSession, vknTckn: string): Promise<TaxpayerInfo | undefined>;
  getSigningPhone(session: PortalSession): Promise<string>;
  requestSigningSMS(session: PortalSession, phone: string): Promise<string>;
  startSMSSign(session: PortalSession): Promise<{ phone: string; oid: string }>;
  verifyAndSign(session: PortalSession, code: string, oid: string, ettns: readonly string[]): Promise<PortalReply>;
  cancelInvoice(session: PortalSession, reason: string, row: PortalInvoiceRow): Promise<PortalReply>;
}

export const SMS_SIGN_COMMAND = "0lhozfib5410mp";
export const DEFAULT_CANCEL_REASON = "Taslak silindi";

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

const textOf = (value: unknown): string => (typeof value === "string" ? value.trim() : "");

export function buildDraftPayload(draft: DraftInput): Record<string, unknown> {
  for (const item of draft.items) {
    if (!Number.isInteger(item.VATRate)) throw new RangeError(`KDV oranı tam sayı olmalı: ${item.VATRate}`);
    // The quantity goes as a JSON number: one that prints in exponent form must not reach the portal.
    if (!Number.isFinite(item.quantity) || /e/iu.test(String(item.quantity))) throw new RangeError(`Miktar GİB’e yazılamıyor: ${item.quantity}`);
  }
  const items = draft.items.map((item) => ({
    malHizmet: item.name,
    miktar: Number(item.quantity),
    birim: item.unitType ?? "C62",
    birimFiyat: unitPriceText(item.unitPrice),
    fiyat: moneyText(item.price),
    iskontoOrani: item.discountRate === undefined ? 0 : Number(item.discountRate),
    iskontoTutari: moneyText(item.discountAmount ?? 0),
    iskontoNedeni: item.discountReason ?? "",
    malHizmetTutari: moneyText(item.price),
    kdvOrani: String(item.VATRate),
    vergiOrani: 0,
    kdvTutari: moneyText(item.VATAmount),
    vergininKdvTutari: "0",
    ozelMatrahTutari: "0",
    hesaplananotvtevkifatakatkisi: "0",
    gtip: item.gtip ?? "",
  }));
  return {
    faturaUuid: "",
    belgeNumarasi: "",
    faturaTarihi: draft.date,
    saat: draft.time,
    paraBirimi: draft.currency ?? "TRY",
    dovzTLkur: draft.currencyRate ?? "0",
    faturaTipi: draft.invoiceType ?? "ISTISNA",
    hangiTip: "5000/30000",
    vknTckn: draft.taxIDOrTRID,
    aliciUnvan: draft.title,
    aliciAdi: draft.name ?? "",
    aliciSoyadi: draft.surname ?? "",
    binaAdi: "",
    binaNo: "",
    kapiNo: "",
    kasabaKoy: "",
    vergiDairesi: draft.taxOffice ?? "",
    ulke: draft.country ?? "",
    bulvarcaddesokak: draft.fullAddress,
    irsaliyeNumarasi: draft.irsaliyeNumarasi ?? "",
    irsaliyeTarihi: draft.irsaliyeTarihi ?? "",
    mahalleSemtIlce: draft.district ?? "",
    sehir: draft.city ?? " ",
    postaKodu: "",
    tel: "",
    fax: "",
    eposta: "",
    websitesi: "",
    iadeTable: [],
    ihracKayitliKarsiBelgeNo: "",
    yatirimTesvikNumarasi: "",
    yatirimTesvikTarihi: draft.date,
    vergiCesidi: " ",
    malHizmetTable: items,
    tip: "İskonto",
    matrah: moneyText(draft.grandTotal),
    malhizmetToplamTutari: moneyText(draft.grandTotal),
    toplamIskonto: moneyText(draft.totalDiscount ?? 0),
    hesaplanankdv: moneyText(draft.totalVAT),
    vergilerToplami: moneyText(draft.totalVAT),
    vergilerDahilToplamTutar: moneyText(draft.grandTotalInclVAT),
    odenecekTutar: moneyText(draft.paymentTotal),
    not: draft.note ?? "",
    siparisNumarasi: "",
    siparisTarihi: "",
    fisNo: "",
    fisTarihi: "",
    fisSaati: " ",
    fisTipi: " ",
    zRaporNo: "",
    okcSeriNo: "",
  };
}

/** Seven-day pieces of a range; an unreadable or reversed range stays one piece as given. */
export function splitDateRange(start: string, end: string, chunkDays = 7): DateChunk[] {
  const from = readPortalDate(start);
  const to = readPortalDate(end);
  if (!from || !to || from > to) return [{ startDate: start, endDate: end }];
  const chunks: DateChunk[] = [];
  for (let chunkStart = from; chunkStart <= to; ) {
    let chunkEnd = addDays(chunkStart, chunkDays - 1);
    if (chunkEnd > to) chunkEnd = to;
    chunks.push({ startDate: writePortalDate(chunkStart), endDate: writePortalDate(chunkEnd) });
    chunkStart = addDays(chunkEnd, 1);
  }
  return chunks;
}

/**
 * The portal does not return a new draft's ETTN. Only an unsigned row of that day whose recipient
 * is the draft's may be taken: any other row would be another customer's draft, which the caller
 * would then sign or delete.
 */
export function pickNewDraftEttn(rows: readonly PortalInvoiceRow[], draft: DraftInput): string {
  const sameDay = new Set([draft.date, draft.date.replaceAll("/", "-")]);
  const keys = new Set(
    [draft.title, `${draft.name ?? ""} ${draft.surname ?? ""}`]
      .map((key) => upperTurkish(key.trim()))
      .filter((key) => key !== ""),
  );
  let best: PortalInvoiceRow | undefined;
  let bestNumber = "";
  for (const row of rows) {
    if (typeof row.belgeTarihi !== "string" || !sameDay.has(row.belgeTarihi)) continue;
    if (row.onayDurumu !== "Onaylanmadı") continue;
    const recipient = typeof row.aliciUnvanAdSoyad === "string" ? upperTurkish(row.aliciUnvanAdSoyad.trim()) : "";
    if (!keys.has(recipient)) continue;
    const number = typeof row.belgeNumarasi === "string" ? row.belgeNumarasi : "";
    if (best === undefined || number > bestNumber) {
      best = row;
      bestNumber = number;
    }
  }
  return best && typeof best.ettn === "string" ? best.ettn : "";
}

export function createPortalCommands(dispatchCommand: DispatchCommand): PortalCommands {
  async function getDrafts(
    session: PortalSession,
    start: string,
    end: string,
    { signal }: { signal?: AbortSignal } = {},
  ): Promise<PortalInvoiceRow[]> {
    const rows: PortalInvoiceRow[] = [];
    const seen = new Set<string>();
    for (const chunk of splitDateRange(start, end)) {
      if (signal?.aborted) throw signal.reason;
      const reply = await dispatchCommand(session, "EARSIV_PORTAL_TASLAKLARI_GETIR", "RG_BASITTASLAKLAR", {
        baslangic: chunk.startDate,
        bitis: chunk.endDate,
        hangiTip: "5000/30000",
        table: [],
      });
      const data = reply.data;
      if (!Array.isArray(data)) throw gibErrorFromMessage(data, "GİB belge listesi okunamadı");
      for (const element of data as unknown[]) {
        if (!isRecord(element)) throw gibErrorFromMessage(element, "GİB belge listesi okunamadı");
        if (typeof element.error === "string") throw gibErrorFromMessage(element.error, "GİB belge listesi okunamadı");
        const ettn = element.ettn;
        if (typeof ettn === "string" && ettn !== "") {
          if (seen.has(ettn)) continue;
          seen.add(ettn);
        }
        rows.push(element as PortalInvoiceRow);
      }
    }
    return rows;
  }

  async function createDraftInvoice(session: PortalSession, draft: DraftInput): Promise<CreatedDraft> {
    const payload = buildDraftPayload(draft);
    const response = await dispatchCommand(session, "EARSIV_PORTAL_FATURA_OLUSTUR", "RG_BASITFATURA", payload);
    const data = response.data;
    if (typeof data !== "string" || !data.includes("başarıyla oluşturul")) {
      throw gibErrorFromMessage(data, "Fatura oluşturulamadı");
    }
    let uuid = "";
    try {
      uuid = pickNewDraftEttn(await getDrafts(session, draft.date, draft.date), draft);
    } catch {
      uuid = "";
    }
    return { uuid, date: draft.date, response };
  }

  async function getInvoiceDetail(session: PortalSession, ettn: string) {
    return (await dispatchCommand(session, "EARSIV_PORTAL_FATURA_GETIR", "RG_BASITFATURA", { ettn })).data;
  }

  async function getInvoiceHTML(session: PortalSession, ettn: string, onayDurumu: string) {
    const reply = await dispatchCommand(session, "EARSIV_PORTAL_FATURA_GOSTER", "RG_BASITTASLAKLAR", {
      ettn,
      onayDurumu,
    });
    return reply.data;
  }

  async function getUserInfo(session: PortalSession): Promise<GibIdentity> {
    const reply = await dispatchCommand(session, "EARSIV_PORTAL_KULLANICI_BILGILERI_GETIR", "RG_KULLANICI", {});
    const data = isRecord(reply.data) ? reply.data : {};
    const title = textOf(data.unvan);
    const name = title !== "" ? title : [textOf(data.ad), textOf(data.soyad)].filter((part) => part !== "").join(" ");
    return { name, taxID: textOf(data.vknTckn), taxOffice: textOf(data.vergiDairesi) };
  }

  async function getTaxpayer(session: PortalSession, vknTckn: string): Promise<TaxpayerInfo | undefined> {
    const reply = await dispatchCommand(session, "SICIL_VEYA_MERNISTEN_BILGILERI_GETIR", "RG_BASITFATURA", {
      vknTcknn: vknTckn,
    });
    const data = isRecord(reply.data) ? reply.data : {};
    const info = {
      name: textOf(data.adi),
      surname: textOf(data.soyadi),
      taxOffice: textOf(data.vergiDairesi),
      title: textOf(data.unvan),
    };
    return info.title === "" && info.name === "" && info.surname === "" ? undefined : info;
  }

  async function getSigningPhone(session: PortalSession): Promise<string> {
    const reply = await dispatchCommand(session, "EARSIV_PORTAL_TELEFONNO_SORGULA", "RG_BASITTASLAKLAR", {}, "sms-failed");
    const phone = isRecord(reply.data) ? reply.data.telefon : undefined;
    return typeof phone === "string" ? phone : "";
  }

  async function requestSigningSMS(session: PortalSession, phone: string): Promise<string> {
    const reply = await dispatchCommand(
      session,
      "EARSIV_PORTAL_SMSSIFRE_GONDER",
      "RG_SMSONAY",
      { CEPTEL: phone, KCEPTEL: false, TIP: "" },
      "sms-failed",
    );
    const oid = isRecord(reply.data) ? reply.data.oid : undefined;
    return typeof oid === "string" ? oid : "";
  }

  async function startSMSSign(session: PortalSession) {
    const phone = await getSigningPhone(session);
    if (phone === "") throw new GibError("sms-failed", "SMS onay için kayıtlı telefon numarası bulunamadı");
    const oid = await requestSigningSMS(session, phone);
    if (oid === "") throw new GibError("sms-failed", "SMS gönderimi başarısız");
    return { phone, oid };
  }

  // Signing is done only when the portal says "1"; a reply that says neither yes nor no must not
  // be taken for a signed invoice.
  async function verifyAndSign(session: PortalSession, code: string, oid: string, ettns: readonly string[]) {
    const reply = await dispatchCommand(session, SMS_SIGN_COMMAND, "RG_SMSONAY", {
      SIFRE: code,
      OID: oid,
      OPR: 1,
      DATA: ettns.map((ettn) => ({ belgeTuru: "FATURA", ettn })),
    });
    const data = isRecord(reply.data) ? reply.data : {};
    const sonuc = data.sonuc;
    const msg = textOf(data.msg);
    const details = msg === "" ? {} : { gibMessage: msg };
    if (sonuc === "1" || sonuc === 1) return reply;
    if (sonuc === "0" || sonuc === 0) throw new GibError("sms-code-wrong", msg || "SMS şifresi hatalı", details);
    throw new GibError("unknown", msg || "GİB imzalamayı doğrulamadı", details);
  }

  async function cancelInvoice(session: PortalSession, reason: string, row: PortalInvoiceRow) {
    return dispatchCommand(session, "EARSIV_PORTAL_FATURA_SIL", "RG_BASITTASLAKLAR", {
      silinecekler: [row],
      aciklama: reason,
    });
  }

  return {
    createDraftInvoice,
    getDrafts,
    getInvoiceDetail,
    getInvoiceHTML,
    getUserInfo,
    getTaxpayer,
    getSigningPhone,
    requestSigningSMS,
    startSMSSign,
    verifyAndSign,
    cancelInvoice,
  };
}
