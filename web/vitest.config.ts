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
    // A bound on a wait, not a speed target: renders and typed input run slower on a loaded machine.
    testTimeout: 30_000,
    setupFiles: ["./src/testing/setup.ts"],
  },
});
