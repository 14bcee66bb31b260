// What to tell whoever changed the companies when local storage refused the list: a full storage
// stays full until the user frees room, so the text names what takes the room and says that the
// changes are lost when the program quits; other refusals are tried again with the next change.
import type { Entity } from "../records/index.ts";
import { STORAGE_WRITE_FAILED_TEXT } from "./errors.ts";
import { isQuotaError } from "./storage.ts";

/** A part counts as taking the room when it holds at least this share of the stored list. */
const LARGE_SHARE = 0.1;
const MAX_NAMED = 3;

export const STORAGE_FULL_TEXT = "Korvane’ye ayrılan yer doldu";
export const LOGO_NO_ROOM_TEXT =
  "Logo kaydedilemedi: Korvane’ye ayrılan yer bu logoya yetmiyor. Daha küçük ya da daha sade bir logo seç ya da başka bir şirketin logosunu kaldır.";

function largest(parts: { name: string; size: number }[], total: number): string[] {
  const sorted = parts.filter((part) => part.size > 0).sort((a, b) => b.size - a.size);
  const large = sorted.filter((part) => part.size >= total * LARGE_SHARE);
  return (large.length > 0 ? large : sorted.slice(0, 1)).slice(0, MAX_NAMED).map((part) => part.name);
}

/** The sentence that names what takes the room in the stored company list. */
export function roomTakersText(entities: readonly Entity[]): string {
  const total = JSON.stringify(entities).length;
  const logos = entities.map((entity) => ({ name: entity.name, size: entity.companyInfo.logo?.length ?? 0 }));
  const logoTotal = logos.reduce((sum, part) => sum + part.size, 0);
  if (logoTotal * 2 >= total)
    return `Yerin çoğunu şu şirketlerin logoları tutuyor: ${largest(logos, total).join(", ")}; bir logoyu Ayarlar’dan kaldırmak yer açar.`;
  const records = entities.map((entity, index) => ({ name: entity.name, size: JSON.stringify(entity).length - logos[index]!.size }));
  return `Yerin çoğunu şu şirketlerin kayıtları tutuyor: ${largest(records, total).join(", ")}.`;
}

/** The lasting text of the screens while the company list lives in memory only. */
export function storageErrorText(error: unknown, entities: readonly Entity[]): string {
  if (!isQuotaError(error)) return STORAGE_WRITE_FAILED_TEXT;
  return `Şirket bilgileri bu bilgisayara kaydedilemedi: ${STORAGE_FULL_TEXT}. ${roomTakersText(entities)} Yer açılana kadar değişiklikler yalnızca Korvane açıkken duruyor, Korvane’den çıkınca kaybolur.`;
}

/** Why a change was not stored, for a tool's answer; the change was not made. */
export function notStoredText(error: unknown, entities: readonly Entity[]): string {
  if (!isQuotaError(error)) return "Kaydedilmedi: şirket bilgileri bu bilgisayara yazılamadı. Tekrar dene.";
  return `Kaydedilmedi: ${STORAGE_FULL_TEXT}. ${roomTakersText(entities)}`;
}

/** Why records kept in memory were not stored, as a clause inside a longer answer. */
export function keptInMemoryClause(error: unknown): string {
  const reason = isQuotaError(error) ? STORAGE_FULL_TEXT : "şirket bilgileri bu bilgisayara yazılamadı";
  return `${reason}; kayıtlı müşteri ve hizmetler yalnızca Korvane açıkken duruyor, Korvane’den çıkınca kaybolur`;
}
