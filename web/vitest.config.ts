import { defineConfig } from "vitest/config";
import { korvaneStylex } from "../packages/ui/stylex-plugin.ts";

export default defineConfig({
  plugins: [korvaneStylex({ test: true })],
  test: {
    name: "web",
    root: import.meta.dirname,
    include: ["src/**/*.test.{ts,tsx}"],
    environment: "happy-dom",
    globals: true,
  },
});
