import { Button, Screen, SettingsRow, SettingsSection } from "@korvane/ui";
import * as stylex from "@stylexjs/stylex";
import { sx } from "@korvane/ui";
import { useImportFromGIB } from "../../import-run/provider";
import { useStore } from "../../store";
import { AboutSection } from "./about-section";
import { AppearanceSection } from "./appearance-section";
import { CompaniesSection } from "./companies-section";
import { CompanyDetailsSections } from "./company-section";
import { GibAccountSection } from "./gib-account-section";

const styles = stylex.create({
  page: { display: "flex", flexDirection: "column", gap: "2rem", maxWidth: "44rem", marginInline: "auto", padding: "1.5rem" },
});

function DataSection() {
  const openImport = useImportFromGIB();
  return (
    <SettingsSection title="Veriler">
      <SettingsRow label="Eski faturalar" hint="GİB’deki onaylı faturalarından müşteri ve hizmetlerini kaydeder">
        <Button variant="outline" onClick={openImport}>
          Faturalardan içe aktar
        </Button>
      </SettingsRow>
    </SettingsSection>
  );
}

export function SettingsPage() {
  const store = useStore();
  const companyId = store.activeEntity.id;
  return (
    <Screen title="Ayarlar">
      <div {...sx(styles.page)}>
        <GibAccountSection key={`gib-${companyId}`} />
        <DataSection />
        <CompaniesSection />
        <CompanyDetailsSections key={`company-${companyId}`} />
        <AppearanceSection />
        <AboutSection />
      </div>
    </Screen>
  );
}
