import { defineConfig, type Plugin } from "vite";
import react from "@vitejs/plugin-react";
import { korvaneStylex } from "../packages/ui/stylex-plugin.ts";
import { pdfEngineWithoutFetch } from "./src/invoice-pdf/vite-plugin.ts";
import { licenceAssets } from "./src/screens/settings/licence-assets.ts";

// Fakes and fixtures are for tests: a build that reaches one fails instead of shipping it.
const withoutTestSupport: Plugin = {
  name: "korvane-without-test-support",
  load(id) {
    if (/\.test-support\.tsx?$|\/src\/testing\//.test(id)) this.error(`test support reached the product bundle: ${id}`);
    return null;
  },
};

export default defineConfig({
  root: import.meta.dirname,
  base: "/",
  plugins: [withoutTestSupport, korvaneStylex(), react(), pdfEngineWithoutFetch(), licenceAssets()],
  build: {
    outDir: "../dist",
    emptyOutDir: true,
    target: "safari17",
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
  },
});
