// The answer of a tool whose change local storage refused: nothing was changed, and the text says
// why (a full storage names what takes the room).
import { toolError, type ToolOutput } from "../framework";

export function notSaved(text: string, extra: Record<string, unknown> = {}): ToolOutput {
  return toolError(text, { code: "not-saved", ...extra });
}
