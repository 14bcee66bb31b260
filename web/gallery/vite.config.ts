import react from "@vitejs/plugin-react";
import { defineConfig } from "vite";
import { korvaneStylex } from "../../packages/ui/stylex-plugin.ts";

// The widget gallery of the development build: `npx vite --config web/gallery/vite.config.ts` or
// `npx vite build --config web/gallery/vite.config.ts --outDir /tmp/gallery`. It is never part of the shipped assets.
export default defineConfig({
  root: import.meta.dirname,
  base: "./",
  plugins: [korvaneStylex(), react()],
  build: { target: "safari17", emptyOutDir: true, assetsInlineLimit: 0 },
});
