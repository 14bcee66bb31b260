import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    name: "bench-pdf",
    root: import.meta.dirname,
    include: ["render.bench-run.tsx"],
    environment: "node",
    testTimeout: 300_000,
  },
});
