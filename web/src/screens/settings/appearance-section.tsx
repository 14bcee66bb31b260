import {
  ChoiceChips,
  PALETTES,
  PALETTE_LABELS,
  SettingsRow,
  SettingsSection,
  Switch,
  THEMES,
  currentTheme,
  setPalette,
  setTheme,
  usePalette,
  type Theme,
} from "@korvane/ui";
import { DESKTOP } from "../../native/platform";
import { isDesktopApp } from "@korvane/framework";
import { useState } from "react";
import { useMenuBarSetting } from "./menu-bar";

const THEME_LABELS: Record<Theme, string> = { system: "Sistem", light: "Açık", dark: "Koyu" };

export function AppearanceSection() {
  const [theme, setShownTheme] = useState<Theme>(() => currentTheme());
  const palette = usePalette();
  const menuBar = useMenuBarSetting();
  return (
    <SettingsSection title="Görünüm">
      <SettingsRow label="Tema" hint={`Sistem, ${DESKTOP.followsAppearance}`}>
        <ChoiceChips
          aria-label="Tema"
          options={THEMES.map((value) => ({ value, label: THEME_LABELS[value] }))}
          value={theme}
          onValueChange={(value) => {
            if (!value) return;
            setTheme(value);
            setShownTheme(value);
          }}
        />
      </SettingsRow>
      <SettingsRow label="Renk paleti" hint="Serin mavi-gri, Sıcak krem tonlar kullanır">
        <ChoiceChips
          aria-label="Renk paleti"
          options={PALETTES.map((value) => ({ value, label: PALETTE_LABELS[value] }))}
          value={palette}
          onValueChange={(value) => value && setPalette(value)}
        />
      </SettingsRow>
      <SettingsRow
        label="Menü çubuğunda göster"
        htmlFor="menu-bar-switch"
        hint={`Gizlersen Korvane arka planda çalışmaya devam eder. Pencereyi açmak için Korvane’yi ${DESKTOP.openFromLauncher}.`}
      >
        <Switch
          id="menu-bar-switch"
          checked={menuBar.value === true}
          disabled={!isDesktopApp() || menuBar.value === undefined}
          onCheckedChange={(on) => menuBar.set(on)}
        />
      </SettingsRow>
    </SettingsSection>
  );
}
