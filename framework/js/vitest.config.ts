import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    name: "framework",
    root: import.meta.dirname,
    include: ["src/**/*.test.ts"],
    environment: "happy-dom",
    globals: true,
  },
});
