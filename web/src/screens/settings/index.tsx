export { SettingsPage } from "./settings-page.tsx";
export { provideMenuBarSetting, type MenuBarSetting } from "./menu-bar.ts";
