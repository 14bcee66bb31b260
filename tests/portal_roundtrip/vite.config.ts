// Bundles the round-trip page: the web UI's real portal client on the framework's fetch. The build
// writes into the build tree (--outDir), where the host's asset table is generated from it.
import { defineConfig } from "vite";

export default defineConfig({
  root: `${import.meta.dirname}/page`,
  base: "/",
  logLevel: "warn",
  build: {
    emptyOutDir: true,
    target: "safari17",
    modulePreload: { polyfill: false },
    minify: false,
    rollupOptions: { output: { entryFileNames: "assets/app.js" } },
  },
});
