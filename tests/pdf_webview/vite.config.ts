// Bundles the PDF page with the application's own build rules for the PDF engine. The build writes
// into the build tree (--outDir), where the host's asset table is generated from it.
import { defineConfig } from "vite";
import { pdfEngineWithoutFetch } from "../../web/src/invoice-pdf/vite-plugin.ts";

export default defineConfig({
  root: `${import.meta.dirname}/page`,
  base: "/",
  logLevel: "warn",
  plugins: [pdfEngineWithoutFetch()],
  build: {
    emptyOutDir: true,
    target: "safari17",
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 4096,
    rollupOptions: { output: { entryFileNames: "assets/app.js", chunkFileNames: "assets/[name].js" } },
  },
});
