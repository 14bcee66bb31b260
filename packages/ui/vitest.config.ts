import { defineConfig } from "vitest/config";
import { korvaneStylex } from "./stylex-plugin.ts";

export default defineConfig({
  plugins: [korvaneStylex({ test: true })],
  test: {
    name: "ui",
    root: import.meta.dirname,
    include: ["src/**/*.test.{ts,tsx}"],
    environment: "happy-dom",
    globals: true,
    setupFiles: ["./src/test-setup.ts"],
  },
});
