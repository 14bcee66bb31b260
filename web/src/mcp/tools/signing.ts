// Signing drafts with the SMS code the portal sends to the user: one call checks the drafts, holds the
// company's portal session and has the SMS sent; the next signs with the code the user typed.
import { validateSmsCode } from "../../guard/sms-code";
import { fromPortalDetail } from "../../invoice/invoice-shapes";
import { customerDisplayName } from "../../invoice/customers";
import { invoiceStatus, rowText } from "../../invoice/invoice-list";
import { roundMoney } from "../../invoice/money";
import { gibErrorText } from "../../portal/catalog";
import { formatMoney } from "@korvane/ui/format.ts";
import type { PortalSession } from "../../portal/client";
import { isGibError } from "../../portal/errors";
import { textArgument, uuidArgument } from "../args";
import { TEXT_LIMITS } from "../../records/text-limits";
import type { McpToolContext } from "../context-types";
import { defineTool, toolError, toolFailure, toolResult } from "../framework";
import { SIGNING_TTL_MS, type SigningInvoice } from "../state";
import { z } from "../zod";
import { afterConfirmed, detailDate, rowEttn, rowOfDay, statusWord } from "./invoice-rows";
import { LATE_CHECK } from "./invoice-args";

export const MAX_SIGNING_INVOICES = 20;
export const MAX_SMS_CODES = 3;

export const SIGNING_TEXTS = {
  smsWait: (seconds: number) =>
    `SMS şifresi az önce gönderildi. Telefonuna gelen şifreyi kullan ya da ${seconds} saniye sonra yenisini iste.`,
  requestBusy: "Önceki onay sürüyor. Sonucunu bekle, sonra yeni SMS şifresi iste.",
  notADraft: "SMS şifresi istenmedi: bazı faturalar onaylanacak bir taslak değil.",
  notFound: "GİB’de bulunamadı",
  notDraftStatus: (status: string) => `${status}, taslak değil`,
  sent: (phone: string) =>
    `SMS şifresi ${phone} numarasına gönderildi. Telefonuna gelen 6 haneli şifreyi yaz; 3 dakika içinde kullanılmalı.`,
  uniqueUuids: "Her ETTN’yi yalnızca bir kez ver.",
  expired: "SMS şifresinin süresi doldu. request_signing_sms ile yeni bir SMS şifresi iste.",
  unknownOperation: "Bu onay işlemi Korvane’de yok. Önce request_signing_sms ile SMS şifresi iste.",
  otherCompany: "Bu onay işlemi başka bir şirketin. sign_invoices’ı request_signing_sms’teki şirketle çağır.",
  signBusy: "Bu onay sürüyor. Sonucunu bekle.",
  threeWrongCodes: "SMS şifresi üç kez kabul edilmedi. request_signing_sms ile yeni bir SMS şifresi iste.",
  signedOne: "Fatura onaylandı.",
  signedMany: (n: number) => `${n} fatura onaylandı.`,
  afterSigningFailed: (reason: string) =>
    `Faturalar GİB’de onaylandı, ama Korvane’deki sonraki adımlar tamamlanamadı: ${reason}. Onayı tekrarlama.`,
  afterRequestFailed: (reason: string) =>
    `SMS şifresi gönderildi, ama Korvane’de bildirimi gösterilemedi: ${reason}.`,
} as const;

/** The digits of the portal's phone text with all but the last four hidden. */
export function maskPhone(phone: string): string {
  const digits = phone.replace(/\D/gu, "");
  if (digits.length <= 4) return "****";
  return "*".repeat(digits.length - 4) + digits.slice(-4);
}

export interface SigningTotal {
  amount: number;
  currency: string;
}

export interface CollectedDrafts {
  invoices: SigningInvoice[];
  problems: { message: string; uuid: string }[];
  totals: SigningTotal[];
}

/**
 * One draft as the user sees it before approving: its number (its customer while it has none),
 * date, total and currency, so that what the code will sign is never a mere count.
 */
export function signingDraftText(invoice: SigningInvoice, total: SigningTotal | undefined): string {
  const parts = [invoice.number || invoice.recipient, invoice.date.replace(/-/gu, "/")];
  if (total) parts.push(formatMoney(total.amount, total.currency));
  return parts.filter((part) => part !== "").join(", ");
}

/** The drafts behind the uuids, each checked to be an unsigned draft of the company. */
export async function collectSigningDrafts(
  context: McpToolContext,
  session: PortalSession,
  uuids: readonly string[],
): Promise<CollectedDrafts> {
  const collected: CollectedDrafts = { invoices: [], problems: [], totals: [] };
  for (const uuid of uuids) {
    let detail: unknown;
    try {
      detail = await context.client.getInvoiceDetail(session, uuid);
    } catch (error) {
      if (isGibError(error) && error.code !== "not-found" && error.code !== "validation") throw error;
      collected.problems.push({ message: SIGNING_TEXTS.notFound, uuid });
      continue;
    }
    const date = detailDate(detail);
    const row = await rowOfDay(context, session, date, uuid);
    if (!row) {
      collected.problems.push({ message: SIGNING_TEXTS.notFound, uuid });
      continue;
    }
    if (invoiceStatus(row).filter !== "onaylanmadi") {
      collected.problems.push({ message: SIGNING_TEXTS.notDraftStatus(statusWord(row)), uuid });
      continue;
    }
    const invoice = fromPortalDetail(detail);
    collected.invoices.push({
      date,
      number: rowText(row.belgeNumarasi),
      recipient: customerDisplayName(invoice.recipient) || rowText(row.aliciUnvanAdSoyad),
      uuid,
    });
    collected.totals.push({ amount: roundMoney(invoice.total), currency: invoice.settings.currency });
  }
  return collected;
}

export const requestSigningSms = defineTool({
  name: "request_signing_sms",
  description:
    "Step 1 of signing: checks that each uuid is an unsigned draft (Taslak) of the company and has GİB text an SMS code (SMS şifresi) to the user's registered phone. Returns an operationId, the masked phone and the drafts it covers: show the user what will be signed and ask them for the 6 digit code, then call sign_invoices. The code expires in about three minutes; asking again replaces the operation (at most one SMS a minute). While it waits, Korvane's other GİB calls wait too. Needs Ajanlar onaylayabilir ve silebilir switched on in Korvane.",
  annotations: { destructiveHint: false, openWorldHint: true },
  inputSchema: z.object({
    uuids: z
      .array(uuidArgument)
      .min(1)
      .max(MAX_SIGNING_INVOICES)
      .refine((uuids) => new Set(uuids).size === uuids.length, SIGNING_TEXTS.uniqueUuids)
      .describe("Uuids (ETTN) of the unsigned drafts to sign, at most 20"),
  }),
  gib: true,
  summarize: ({ uuids }) => `${uuids.length} taslak için SMS şifresi`,
  async run(context, { uuids }, signal) {
    const { signing } = context.state;
    const wait = signing.smsWait();
    if (wait > 0) return toolError(SIGNING_TEXTS.smsWait(wait), { code: "rate-limit", retryAfterSeconds: wait });
    if (signing.busy()) return toolError(SIGNING_TEXTS.requestBusy, { code: "busy" });
    signing.endAll("replaced");

    const lease = await context.lease(signal);
    if (signal.aborted) {
      // The call was already answered as busy: a session that arrives after that goes straight back.
      lease.release();
      throw signal.reason;
    }
    let collected: CollectedDrafts;
    let sms: { phone: string; oid: string };
    try {
      collected = await collectSigningDrafts(context, lease.session, uuids);
      if (collected.problems.length > 0) {
        lease.release();
        return toolError(SIGNING_TEXTS.notADraft, { code: "not-a-draft", invoices: collected.problems });
      }
      sms = await context.client.startSMSSign(lease.session);
    } catch (error) {
      lease.release(error);
      throw error;
    }

    const operation = signing.start({
      companyId: context.company().id,
      invoices: collected.invoices,
      lease,
      oid: sms.oid,
      phone: sms.phone,
    });
    const phone = maskPhone(sms.phone);
    const drafts = collected.invoices.map((invoice, index) => signingDraftText(invoice, collected.totals[index]));
    const failed = await afterConfirmed(() =>
      context.onAction({
        kind: "signing-requested",
        count: operation.invoices.length,
        drafts,
        expiresAt: operation.expiresAt,
        operationId: operation.id,
      }),
    );
    return toolResult(
      {
        expiresInSeconds: SIGNING_TTL_MS / 1000,
        invoices: collected.invoices.map((invoice, index) => ({
          date: invoice.date,
          number: invoice.number,
          recipient: invoice.recipient,
          total: collected.totals[index],
          uuid: invoice.uuid,
        })),
        message: SIGNING_TEXTS.sent(phone),
        operationId: operation.id,
        phone,
        warning: failed !== undefined ? SIGNING_TEXTS.afterRequestFailed(failed) : undefined,
      },
      [`SMS ${phone} numarasına gönderildi`, ...drafts].join("\n"),
    );
  },
});

export const signInvoices = defineTool({
  name: "sign_invoices",
  description:
    "Step 2 of signing: signs the drafts of a request_signing_sms operation with the 6 digit SMS code the user gave you. A signed invoice is a legal invoice and cannot be deleted, only cancelled on the GİB portal, so call this only with a code the user typed for this operation. Pass the same company as the request. Returns each invoice's status. A wrong code can be tried again up to three times; an expired one needs a new request_signing_sms. Never store or repeat the code. Needs Ajanlar onaylayabilir ve silebilir switched on in Korvane.",
  annotations: { destructiveHint: true, openWorldHint: true },
  inputSchema: z.object({
    code: textArgument(TEXT_LIMITS.code).describe("The 6 digit SMS code (SMS şifresi) the user received and typed to you"),
    operationId: textArgument(TEXT_LIMITS.id).min(1).describe("operationId from request_signing_sms"),
  }),
  gib: true,
  lateCheck: LATE_CHECK,
  limit: { max: 10, windowMs: 60_000 },
  summarize: () => "SMS şifresiyle onay",
  async run(context, { code, operationId }) {
    const problem = validateSmsCode(code);
    if (problem !== undefined) return toolError(problem, { code: "invalid-input" });
    const { signing } = context.state;
    const operation = signing.find(operationId);
    if (operation === "expired") return toolError(SIGNING_TEXTS.expired, { code: "operation-expired" });
    if (operation === null) return toolError(SIGNING_TEXTS.unknownOperation, { code: "unknown-operation" });
    if (operation.companyId !== context.company().id)
      return toolError(SIGNING_TEXTS.otherCompany, { code: "other-company" });
    if (operation.busy) return toolError(SIGNING_TEXTS.signBusy, { code: "busy" });

    const session = operation.lease.session as PortalSession;
    const uuids = operation.invoices.map((invoice) => invoice.uuid);
    operation.busy = true;
    try {
      await context.client.verifyAndSign(session, code.replace(/\s/gu, ""), operation.oid, uuids);
    } catch (error) {
      if (!isGibError(error) || error.code !== "sms-code-wrong") {
        signing.settle(operation.id, "failed", error);
        return toolFailure(error);
      }
      operation.attempts += 1;
      if (operation.attempts >= MAX_SMS_CODES) {
        signing.settle(operation.id, "failed");
        return toolError(SIGNING_TEXTS.threeWrongCodes, { code: "sms-code-wrong" });
      }
      // An end asked for while the code was checked (expiry, Vazgeç) takes effect now.
      const ended = signing.settle(operation.id);
      if (ended === "expired") return toolError(SIGNING_TEXTS.expired, { code: "operation-expired" });
      if (ended !== undefined) return toolError(SIGNING_TEXTS.unknownOperation, { code: "unknown-operation" });
      return toolError(gibErrorText(error), { code: "sms-code-wrong", attemptsLeft: MAX_SMS_CODES - operation.attempts });
    }

    // Signed on the portal: from here on nothing may turn the answer into a failure.
    const statuses = new Map<string, string>();
    for (const date of new Set(operation.invoices.map((invoice) => invoice.date))) {
      if (date === "") continue;
      const rows = await context.client.getDrafts(session, date, date).catch(() => []);
      for (const row of rows) statuses.set(rowEttn(row).toLowerCase(), statusWord(row));
    }
    const invoices = operation.invoices.map((invoice) => ({
      number: invoice.number,
      recipient: invoice.recipient,
      status: statuses.get(invoice.uuid.toLowerCase()) ?? "Onaylı",
      uuid: invoice.uuid,
    }));
    const failures = [
      await afterConfirmed(() => signing.settle(operation.id, "signed")),
      await afterConfirmed(() => context.onAction({ kind: "signed", invoices })),
    ].filter((text) => text !== undefined);
    const one = invoices.length === 1 ? invoices[0] : undefined;
    return toolResult(
      {
        invoices,
        message: one ? SIGNING_TEXTS.signedOne : SIGNING_TEXTS.signedMany(invoices.length),
        warning: failures.length > 0 ? SIGNING_TEXTS.afterSigningFailed(failures.join("; ")) : undefined,
      },
      one ? `${one.number || one.uuid} onaylandı` : `${invoices.length} fatura onaylandı`,
    );
  },
});
