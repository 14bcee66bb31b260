// Who the invoice is for: a company title or a person's full name, and a country for recipients abroad.
import { FOREIGN_TAX_ID } from "./tax-ids.ts";

export interface RecipientNameFields {
  title: string;
  name: string;
  surname: string;
}

export interface RecipientCountryFields {
  taxIDOrTRID: string;
  country: string;
}

export function recipientNameProblem(recipient: RecipientNameFields): string | undefined {
  const title = recipient.title.trim();
  const name = recipient.name.trim();
  const surname = recipient.surname.trim();
  if (title !== "" || (name !== "" && surname !== "")) return undefined;
  if (name !== "") return "Kişiyse soyadı da yaz, şirketse unvanı yaz";
  if (surname !== "") return "Kişiyse adı da yaz, şirketse unvanı yaz";
  return "Unvanı ya da adı ve soyadı yaz";
}

export function foreignCountryProblem(recipient: RecipientCountryFields): string | undefined {
  if (recipient.taxIDOrTRID.trim() !== FOREIGN_TAX_ID) return undefined;
  const country = recipient.country.trim();
  if (country === "") return "Yurt dışındaki müşterinin ülkesini seç";
  if (country === "Türkiye") return "Yurt dışı müşteri için Türkiye dışında bir ülke seç";
  return undefined;
}
