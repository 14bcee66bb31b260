// The companies set up in the application and the details the application's own PDF prints.
import { findDuplicateTaxId, duplicateTaxIdText, identityMismatchWarning } from "../../accounts/accounts";
import { isPhonePrefixOnly } from "../../invoice/phone";
import type { CompanyInfo } from "../../records";
import { choiceArgument, textArgument } from "../args";
import { defineTool, givesAny, nothingToChange, toolError, toolResult } from "../framework";
import { TEXT_LIMITS } from "../../records/text-limits";
import { notSaved } from "./not-saved";
import { z } from "../zod";
import {
  BANK_DETAIL_FIELDS,
  COMPANY_DETAIL_FIELDS,
  normalizeCompanyField,
  validateCompanyField,
} from "../../company-fields/fields";

export function companyDetailsView(info: CompanyInfo): Record<string, unknown> {
  const { logo, pdfStyle, ...details } = info;
  return {
    ...details,
    hasLogo: typeof logo === "string" && logo !== "",
    pdfStyle: pdfStyle === "minimal" ? "minimal" : "classic",
  };
}

export const listCompanies = defineTool({
  name: "list_companies",
  description:
    "Every company set up in Korvane: id, name, legal name and VKN/TCKN from its details, whether it is the one active in Korvane, whether its GİB login is set up (gibLogin: ready or needs-login; credentials are never shown), and gibTaxID, the VKN/TCKN GİB gave for its account at the last login (a warning when the details' differs: Korvane's PDF would name another seller than GİB's invoice). Every other tool takes an optional company (id or VKN/TCKN) and acts on the active company without it. Naming a company never switches the active one in Korvane.",
  annotations: { openWorldHint: false, readOnlyHint: true },
  inputSchema: z.object({}),
  gib: false,
  scoped: false,
  async run(context) {
    const companies = context.companies().map((row) => {
      if (row.gibTaxID === undefined) return row;
      const warning = identityMismatchWarning({ taxID: row.taxID }, { name: "", taxID: row.gibTaxID, taxOffice: "" });
      return warning === null ? row : { ...row, warning };
    });
    return toolResult({ companies }, `${companies.length} şirket`);
  },
});

export const getCompanyDetails = defineTool({
  name: "get_company_details",
  description:
    "The active company's details that Korvane's PDF prints (Ayarlar › Firma bilgileri and Banka bilgileri): name, VKN/TCKN, tax office, address, phone, e-mail, bank, account holder, IBAN, SWIFT, bank address, and the PDF design (classic, the default, or minimal). Not the GİB login. gib is the taxpayer GİB gave for the company's account at its last login; warnings.taxID says when the details' VKN/TCKN differs from it. Korvane never changes the details by itself: ask the user before update_company_details.",
  annotations: { openWorldHint: false, readOnlyHint: true },
  inputSchema: z.object({}),
  gib: false,
  async run(context) {
    const { companyInfo, gibIdentity } = context.company();
    const warning = identityMismatchWarning(companyInfo, gibIdentity);
    return toolResult(
      {
        ...companyDetailsView(companyInfo),
        gib: gibIdentity ? { name: gibIdentity.name, taxID: gibIdentity.taxID, taxOffice: gibIdentity.taxOffice } : undefined,
        warnings: warning === null ? undefined : { taxID: warning },
      },
      "Tamam",
    );
  },
});

const detailText = (description: string, max: number = TEXT_LIMITS.text) =>
  textArgument(max).optional().describe(description);

const COMPANY_DETAIL_ARGUMENTS = [
  ...[...COMPANY_DETAIL_FIELDS, ...BANK_DETAIL_FIELDS].map(({ key }) => key),
  "pdfStyle",
].sort();

export const updateCompanyDetails = defineTool({
  name: "update_company_details",
  description:
    "Change the active company's details that Korvane's PDF prints, the IBAN included. Only the fields given change; '' clears one. Checked as in Ayarlar (VKN/TCKN check digits, a VKN/TCKN another company in Korvane has is refused, IBAN, SWIFT, phone with its country code such as +90 532 123 45 67 or +49 30 1234 5678, e-mail). Every PDF from then on prints them, so change the IBAN only when the user asked for exactly that. Needs Ajanlar onaylayabilir ve silebilir switched on in Korvane.",
  annotations: { destructiveHint: true, idempotentHint: true, openWorldHint: false },
  inputSchema: z.object({
    accountHolder: detailText("Hesap sahibi: the bank account holder"),
    address: detailText("Adres: the company address"),
    bankAddress: detailText("Banka adresi: the bank branch address"),
    bankName: detailText("Banka adı: the bank name"),
    email: detailText("E-posta", TEXT_LIMITS.email),
    iban: detailText("IBAN, TR and 24 digits", TEXT_LIMITS.iban),
    name: detailText("Firma adı ya da unvan: the company or person name"),
    pdfStyle: choiceArgument(["classic", "minimal"]).optional().describe("PDF design: classic (the default) or minimal"),
    phone: detailText("Telefon with its country code: +90 532 123 45 67, +49 30 1234 5678", TEXT_LIMITS.phone),
    swiftCode: detailText("SWIFT kodu, 8 or 11 letters and digits", TEXT_LIMITS.swift),
    taxID: detailText("VKN (10 digits) or TCKN (11 digits)", TEXT_LIMITS.taxIdInput),
    taxOffice: detailText("Vergi dairesi: the tax office"),
  }),
  gib: false,
  limit: { max: 5, windowMs: 60_000 },
  async run(context, args) {
    if (!givesAny(args, COMPANY_DETAIL_ARGUMENTS)) return nothingToChange(COMPANY_DETAIL_ARGUMENTS);
    const taken: Partial<CompanyInfo> = {};
    const names: string[] = [];
    const fields: Record<string, string> = {};
    for (const { key, kind } of [...COMPANY_DETAIL_FIELDS, ...BANK_DETAIL_FIELDS]) {
      const given = args[key];
      if (given === undefined) continue;
      const normalized = given.trim() === "" ? "" : normalizeCompanyField(kind, given);
      // A text whose stored form says nothing (a phone of letters comes out as "+90") is checked as
      // given, so that bad input cannot clear the field unnoticed.
      const empty = normalized === "" || (kind === "phone" && isPhonePrefixOnly(normalized));
      const stored = empty ? "" : normalized;
      const problem =
        validateCompanyField(kind, stored) ?? (empty && given.trim() !== "" ? validateCompanyField(kind, given) : undefined);
      if (problem !== undefined) fields[key] = problem;
      else {
        taken[key] = stored;
        names.push(key);
      }
    }
    if (Object.keys(fields).length > 0)
      return toolError("Kaydedilmedi: bazı bilgiler eksik ya da hatalı.", { code: "invalid-input", fields });
    const company = context.company();
    if (taken.taxID) {
      const accounts = context.companies().map((row) => ({ id: row.id, name: row.name, taxID: row.taxID, username: "" }));
      const owner = findDuplicateTaxId(accounts, company.id, taken.taxID);
      if (owner) {
        const message = duplicateTaxIdText(taken.taxID, owner);
        return toolError(message, {
          code: "duplicate-tax-id",
          fields: { taxID: message },
          owner: { id: owner.id, name: owner.name },
        });
      }
    }
    if (args.pdfStyle !== undefined) {
      taken.pdfStyle = args.pdfStyle;
      names.push("pdfStyle");
    }
    const notStored = context.setCompanyInfo((current) => ({ ...current, ...taken }));
    if (notStored) return notSaved(notStored);
    context.onAction({ kind: "company-details-updated" });
    return toolResult(
      { details: companyDetailsView({ ...company.companyInfo, ...taken }), message: "Firma bilgileri güncellendi." },
      names.join(", "),
    );
  },
});
