// Runs the table of engine-dependent cases in this page and leaves the result for the host to read.
import { intlMismatches } from "./cases.ts";

let result: { mismatches: string[] } | { error: string };
try {
  result = { mismatches: intlMismatches() };
} catch (error) {
  result = { error: String((error as Error)?.stack ?? error) };
}
Object.assign(window, { __intlResult: result });
