import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import { korvaneStylex } from "../packages/ui/stylex-plugin.ts";
import { pdfEngineWithoutFetch } from "./src/invoice-pdf/vite-plugin.ts";
import { licenceAssets } from "./src/screens/settings/licence-assets.ts";

export default defineConfig({
  root: import.meta.dirname,
  base: "/",
  plugins: [korvaneStylex(), react(), pdfEngineWithoutFetch(), licenceAssets()],
  build: {
    outDir: "../dist",
    emptyOutDir: true,
    target: "safari17",
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
  },
});
