// The documents of a signed or cancelled invoice: the application's own PDF in the customer's
// language, and the portal's e-Arşiv PDF and ZIP.
import {
  DropdownMenuContent,
  DropdownMenuGroup,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuSeparator,
  SplitButton,
} from "@korvane/ui";
import { Download } from "lucide-react";
import type { EarsivKind } from "../../invoice-files";
import type { PdfLanguage } from "../../invoice/reference";

export const PDF_LANGUAGE_NAMES: Record<PdfLanguage, string> = {
  tr: "Türkçe",
  en: "İngilizce",
  both: "Türkçe ve İngilizce",
};

export interface DownloadMenuProps {
  /** The default language of the own PDF, or none when only the portal's documents are offered. */
  korvane: PdfLanguage | undefined;
  disabled?: boolean;
  onOwnPdf: (language: PdfLanguage) => void;
  onEarsiv: (kind: EarsivKind) => void;
}

export function DownloadMenu({ korvane, disabled = false, onOwnPdf, onEarsiv }: DownloadMenuProps) {
  return (
    <SplitButton
      variant="outline"
      disabled={disabled}
      menuLabel="İndirme seçenekleri"
      onClick={() => (korvane ? onOwnPdf(korvane) : onEarsiv("pdf"))}
      menu={
        <DropdownMenuContent align="end">
          <DropdownMenuGroup>
            <DropdownMenuLabel>e-Arşiv faturası (GİB)</DropdownMenuLabel>
            <DropdownMenuItem onClick={() => onEarsiv("pdf")}>e-Arşiv PDF</DropdownMenuItem>
            <DropdownMenuItem onClick={() => onEarsiv("zip")}>HTML/ZIP (GİB)</DropdownMenuItem>
          </DropdownMenuGroup>
          {korvane && (
            <>
              <DropdownMenuSeparator />
              <DropdownMenuGroup>
                <DropdownMenuLabel>Korvane PDF</DropdownMenuLabel>
                {(["tr", "en", "both"] as const).map((language) => (
                  <DropdownMenuItem key={language} onClick={() => onOwnPdf(language)}>
                    {PDF_LANGUAGE_NAMES[language]}
                  </DropdownMenuItem>
                ))}
              </DropdownMenuGroup>
            </>
          )}
        </DropdownMenuContent>
      }
    >
      <Download size={14} aria-hidden="true" />
      {korvane ? `Korvane PDF (${PDF_LANGUAGE_NAMES[korvane]})` : "e-Arşiv PDF"}
    </SplitButton>
  );
}
