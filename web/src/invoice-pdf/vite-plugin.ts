// The PDF layout engine carries its WebAssembly inline as a data: URI but first tries to fetch() it,
// which the page's connect-src refuses (a CSP violation report on every first render) before it falls
// back to decoding the URI. The build takes the fetch out so the engine decodes straight away.
import type { Plugin } from "vite";

const ENGINE_BINARY = /[\\/]yoga-layout[\\/]dist[\\/]binaries[\\/]yoga-wasm-base64-esm\.js$/u;
const FETCH_FIRST = /\b\w+\|\|"function"!=typeof fetch\?(?=Promise\.resolve\(\))/gu;

export function pdfEngineWithoutFetch(): Plugin {
  return {
    name: "korvane:pdf-engine-without-fetch",
    transform(code, id) {
      if (!ENGINE_BINARY.test(id)) return null;
      const found = code.match(FETCH_FIRST)?.length ?? 0;
      if (found !== 1)
        this.error(`The PDF layout engine's WebAssembly loader changed (${found} fetch attempts found); check it again.`);
      return { code: code.replace(FETCH_FIRST, "true?"), map: null };
    },
  };
}
