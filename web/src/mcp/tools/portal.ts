// The company's portal session and the portal's taxpayer registry.
import { isPlaceholderTaxId, isValidTckn, isValidVkn } from "../../invoice/tax-ids";
import { taxIdArgument } from "../args";
import { defineTool, toolError, toolResult } from "../framework";
import { z } from "../zod";

export const PORTAL_TEXTS = {
  placeholder: "Bu numara GİB’in yer tutucu numarası, kayıtta bir mükellefi yok.",
  invalidTaxId: "Bu VKN / TCKN’nin kontrol hanesi tutmuyor. Numarayı kontrol et.",
  notFound: "GİB’in kaydında bu numarayla bir mükellef yok.",
  busy: "Önceki onay sürüyor. Sonucunu bekle, sonra oturumu kapat.",
} as const;

export const checkGibConnection = defineTool({
  name: "check_gib_connection",
  description:
    "Logs in to GİB with the active company's saved user code and password and logs out, as Ayarlar' Bağlantıyı dene does: tells whether the login works. The credentials never leave Korvane; the user enters them in Korvane's Ayarlar only.",
  annotations: { openWorldHint: true, readOnlyHint: true },
  inputSchema: z.object({}),
  gib: true,
  async run(context, _args, signal) {
    await context.checkLogin(signal);
    return toolResult({ message: "GİB bağlantısı çalışıyor." }, "Bağlandı");
  },
});

export const lookupTaxpayer = defineTool({
  name: "lookup_taxpayer",
  description:
    "The unvan, or a person's first and last name, and the tax office GİB's registry (sicil, MERNİS) has for a VKN or TCKN, as the e-Arşiv portal's own invoice form fills them. Use it before create_customer or create_invoice for a recipient in Türkiye whose name or tax office is not known. GİB gives no address.",
  annotations: { openWorldHint: true, readOnlyHint: true },
  inputSchema: z.object({
    taxIDOrTRID: taxIdArgument("VKN 10, TCKN 11 haneli olmalı.")
      .describe("VKN (10 digits) or TCKN (11 digits) of a taxpayer in Türkiye"),
  }),
  gib: true,
  limit: { max: 20, windowMs: 60_000 },
  async run(context, { taxIDOrTRID }, signal) {
    if (isPlaceholderTaxId(taxIDOrTRID)) return toolError(PORTAL_TEXTS.placeholder, { code: "placeholder" });
    if (!isValidVkn(taxIDOrTRID) && !isValidTckn(taxIDOrTRID))
      return toolError(PORTAL_TEXTS.invalidTaxId, { code: "invalid-tax-id" });
    const found = await context.gib((session) => context.client.getTaxpayer(session, taxIDOrTRID), signal);
    if (!found) return toolError(PORTAL_TEXTS.notFound, { code: "not-found" });
    const { name, surname, taxOffice, title } = found;
    return toolResult({ taxIDOrTRID, name, surname, taxOffice, title }, title || `${name} ${surname}`);
  },
});

export const closeGibSession = defineTool({
  name: "close_gib_session",
  description:
    "Ends the active company's open session on the e-Arşiv portal, as Ayarlar' Oturumu kapat does: for GİB's 'session already open' error. Logs the user out of the portal in their browser too. Needs Ajanlar onaylayabilir ve silebilir switched on in Korvane.",
  annotations: { destructiveHint: true, idempotentHint: true, openWorldHint: true },
  inputSchema: z.object({}),
  gib: true,
  limit: { max: 3, windowMs: 60_000 },
  async run(context) {
    if (context.state.signing.busy()) return toolError(PORTAL_TEXTS.busy, { code: "busy" });
    context.state.signing.endAll("cancelled");
    await context.forceLogout();
    context.onAction({ kind: "gib-session-closed" });
    return toolResult({ message: "Oturum kapatıldı." }, "Oturum kapatıldı");
  },
});
