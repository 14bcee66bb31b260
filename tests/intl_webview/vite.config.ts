// Bundles the page of engine-dependent cases with the web UI's own build rules; the build writes into
// the build tree (--outDir), from where the runner serves it.
import react from "@vitejs/plugin-react";
import { defineConfig } from "vite";
import { korvaneStylex } from "../../packages/ui/stylex-plugin.ts";

export default defineConfig({
  root: `${import.meta.dirname}/page`,
  base: "./",
  logLevel: "warn",
  plugins: [korvaneStylex(), react()],
  build: { emptyOutDir: true, target: "safari17", modulePreload: { polyfill: false }, assetsInlineLimit: 0 },
});
