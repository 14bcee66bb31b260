// Wrappers of the native document commands: the HTML-to-PDF renderer and saving into Downloads.
import { invoke, isDesktopApp } from "@korvane/framework";

export const PDF_OUTSIDE_APP = "e-Arşiv PDF yalnızca uygulamada oluşturulur.";
export const PDF_FAILED = "e-Arşiv PDF oluşturulamadı. Tekrar dene.";
export const SAVE_FAILED = "Dosya İndirilenler klasörüne kaydedilemedi. Tekrar dene.";

/** The name's UTF-8 bytes in standard Base64 with "=" padding, for the "x-file-name" header. */
export function encodeFileNameHeader(name: string): string {
  let binary = "";
  for (const byte of new TextEncoder().encode(name)) binary += String.fromCharCode(byte);
  return btoa(binary);
}

/** Renders one complete HTML document natively into the bytes of a one-page PDF. */
export async function htmlToPdf(html: string): Promise<Uint8Array> {
  if (!isDesktopApp()) throw new Error(PDF_OUTSIDE_APP);
  try {
    return await invoke<Uint8Array>("html_to_pdf", { html });
  } catch (cause) {
    throw new Error(PDF_FAILED, { cause });
  }
}

/** Saves the bytes into the Downloads folder under the name, or a numbered copy; gives the path. */
export async function saveDownload(bytes: Uint8Array, name: string): Promise<string> {
  try {
    return await invoke<string>("save_download", bytes, {
      headers: { "x-file-name": encodeFileNameHeader(name) },
    });
  } catch (cause) {
    throw new Error(SAVE_FAILED, { cause });
  }
}
