// What is wrong with a typed SMS signing code, in the words shown beside the field; the signing
// dialog and the agents' signing tool ask the same question before anything reaches the portal.

export const SMS_CODE_LENGTH = 6;

/** A Turkish message when the code cannot be sent, or undefined when it can. */
export function validateSmsCode(text: string): string | undefined {
  const code = text.replace(/\s/gu, "");
  if (code === "") return "SMS şifresini gir";
  // Only ASCII digits: the portal compares the code byte for byte, so "١٢٣" or "１２３" never match.
  if (!/^[0-9]+$/u.test(code)) return "SMS şifresini yalnızca rakamla yaz";
  if (code.length !== SMS_CODE_LENGTH) return "SMS şifresinin 6 hanesini de gir";
  return undefined;
}
