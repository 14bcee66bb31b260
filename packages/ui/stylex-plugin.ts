import stylex from "@stylexjs/unplugin";
import type { Plugin } from "vite";

export interface KorvaneStylexOptions {
  /** Vitest: no dev CSS server, and no polling interval that would keep the test process alive. */
  test?: boolean;
}

// The one place that fixes how StyleX compiles the kit: cascade layers (so the global "base" layer loses
// to every component rule) and CSS lowered for the WebKit of the app, not for browserslist's defaults.
export function korvaneStylex(options: KorvaneStylexOptions = {}): Plugin {
  const plugin = stylex.vite({
    useCSSLayers: true,
    // "off" would also switch the plugin off for every served build, Vitest included.
    devMode: options.test ? "css-only" : "full",
    lightningcssOptions: { targets: { safari: 17 << 16 } },
  }) as Plugin;
  if (options.test) {
    // The dev-server hook starts a 150 ms interval that is only cleared when an HTTP server closes; Vitest
    // runs without one, so the interval would hold the process open for seconds after the last test.
    delete plugin.configureServer;
  }
  return plugin;
}
