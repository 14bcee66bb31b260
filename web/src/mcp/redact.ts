// Argument text for the activity log, with the values of secret-looking members masked.

export const SECRET_INPUT_KEYS: ReadonlySet<string> = new Set([
  "apikey",
  "authorization",
  "code",
  "otp",
  "pass",
  "passwd",
  "password",
  "secret",
  "sifre",
  "smscode",
  "token",
  "şifre",
]);
export const REDACTED_TEXT = "••••••";
export const TRUNCATED_TAIL = "… kısaltıldı";
export const INPUT_TEXT_LIMIT = 4096;
const INPUT_CUT = 4083;

const NOT_LETTER_OR_DIGIT = /[^\p{L}\p{N}]/gu;
const SECRET_PARTS = ["password", "token", "secret"];

// Agents write names in either script: "ŞIFRE" lower-cases by the Turkish rules to "şıfre", "API_KEY"
// by the plain rules to "api_key" and by the Turkish ones to "apı_key". Every folding is tried.
function foldings(name: string): string[] {
  const turkish = name.toLocaleLowerCase("tr-TR");
  return [turkish, turkish.replace(/ı/gu, "i"), name.toLowerCase()].map((text) => text.replace(NOT_LETTER_OR_DIGIT, ""));
}

export function isSecretInputKey(name: string): boolean {
  return foldings(name).some(
    (folded) => SECRET_INPUT_KEYS.has(folded) || SECRET_PARTS.some((part) => folded.includes(part)),
  );
}

function mask(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(mask);
  if (typeof value === "object" && value !== null) {
    const out: Record<string, unknown> = {};
    for (const [key, member] of Object.entries(value)) out[key] = isSecretInputKey(key) ? REDACTED_TEXT : mask(member);
    return out;
  }
  return value;
}

export function redactToolInput(args: unknown): string | undefined {
  if (args === null || args === undefined) return undefined;
  if (typeof args === "object" && Object.keys(args).length === 0) return undefined;
  const text = JSON.stringify(mask(args), null, 2);
  if (text === undefined) return undefined;
  if (text.length <= INPUT_TEXT_LIMIT) return text;
  let piece = text.slice(0, INPUT_CUT);
  const lastBreak = piece.lastIndexOf("\n");
  if (lastBreak > 0) piece = piece.slice(0, lastBreak);
  return `${piece}\n${TRUNCATED_TAIL}`;
}
