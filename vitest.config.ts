import { defineConfig } from "vitest/config";

// Each workspace brings its own configuration (plugins, environment); this file only gathers them.
export default defineConfig({
  test: {
    projects: ["{web,framework/js,tests/portal}/vitest.config.ts", "packages/*/vitest.config.ts"],
    passWithNoTests: false,
  },
});
