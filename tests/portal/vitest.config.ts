import { defineConfig } from "vitest/config";

// The simulator's own tests and the web modules' tests that talk to it over loopback.
export default defineConfig({
  test: {
    name: "portal",
    root: import.meta.dirname,
    include: ["**/*.test.ts"],
    environment: "node",
  },
});
