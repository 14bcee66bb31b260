import { lowerTurkish } from "../invoice/turkish";

// The portal client's one error type and the rules that turn portal replies and HTTP failures into
// error codes. The code, never the message, decides what the user is shown.

export type GibErrorCode =
  | "auth"
  | "maintenance"
  | "network"
  | "not-found"
  | "range-too-long"
  | "rate-limit"
  | "session-expired"
  | "session-locked"
  | "sms-code-wrong"
  | "sms-failed"
  | "unknown"
  | "validation";

export interface GibErrorOptions {
  gibMessage?: string;
  status?: number;
  cause?: unknown;
}

export class GibError extends Error {
  override name = "GibError";
  readonly code: GibErrorCode;
  readonly gibMessage?: string;
  readonly status?: number;

  constructor(code: GibErrorCode, message: string, options: GibErrorOptions = {}) {
    super(message, options.cause === undefined ? undefined : { cause: options.cause });
    this.code = code;
    if (options.gibMessage !== undefined) this.gibMessage = options.gibMessage;
    if (options.status !== undefined) this.status = options.status;
  }
}

export function isGibError(error: unknown): error is GibError {
  return error instanceof GibError;
}


type Rule = readonly [GibErrorCode, RegExp];

// JavaScript's "." already refuses line breaks, which is what keeps "tarih aralığı … fazla" to one line.
export const PORTAL_MESSAGE_RULES: readonly Rule[] = [
  ["session-locked", /birden fazla giriş|açık (?:bir )?oturum|güvenli çıkış/u],
  ["maintenance", /bakım/u],
  ["range-too-long", /tarih aralığı.*(?:fazla|uzun)/u],
  ["rate-limit", /(?:çok fazla|fazla sayıda) (?:istek|işlem|deneme|sorgu)|kısa süre/u],
  ["session-expired", /süresi dol|zaman ?aşımı|sona er|yeniden giriş|tekrar giriş|oturum geçersiz|token/u],
];

export const PORTAL_MESSAGE_FALLBACK_RULES: readonly Rule[] = [
  ["not-found", /bulunamadı|bulunmamaktadır/u],
  [
    "validation",
    /olamaz|olmalı|giriniz|girilmeli|zorunlu|eksik|uymuyor|uyuşmuyor|geçerli bir|geçersiz|hatalı|silinemez/u,
  ],
];

function firstMatch(rules: readonly Rule[], text: string): GibErrorCode | undefined {
  return rules.find(([, pattern]) => pattern.test(text))?.[0];
}

/** A caller's default code beats the fallback rules, never the first table. */
export function classifyPortalMessage(text: string, defaultCode?: GibErrorCode): GibErrorCode {
  const lower = lowerTurkish(text);
  return (
    firstMatch(PORTAL_MESSAGE_RULES, lower) ??
    defaultCode ??
    firstMatch(PORTAL_MESSAGE_FALLBACK_RULES, lower) ??
    "unknown"
  );
}

export function gibErrorFromMessage(message: unknown, fallbackText: string, defaultCode?: GibErrorCode): GibError {
  const trimmed = typeof message === "string" ? message.trim() : "";
  if (trimmed !== "") {
    return new GibError(classifyPortalMessage(trimmed, defaultCode), trimmed, { gibMessage: trimmed });
  }
  return new GibError(defaultCode ?? "unknown", fallbackText);
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** `messages[0].text` of a portal reply, when there is one. */
export function firstMessageText(reply: unknown): unknown {
  if (!isRecord(reply) || !Array.isArray(reply.messages)) return undefined;
  const first: unknown = reply.messages[0];
  return isRecord(first) ? first.text : undefined;
}

export function isPortalErrorFlag(value: unknown): boolean {
  return value === "1" || value === 1;
}

export function portalErrorOf(reply: unknown, fallbackText: string, defaultCode?: GibErrorCode): GibError | undefined {
  if (!isRecord(reply) || !isPortalErrorFlag(reply.error)) return undefined;
  return gibErrorFromMessage(firstMessageText(reply), fallbackText, defaultCode);
}

export interface StatusLike {
  status: number;
}

export function httpErrorOf(response: StatusLike, bodyText: string): GibError {
  const status = response.status;
  if (lowerTurkish(bodyText).includes("bakım")) {
    return new GibError("maintenance", "GİB e-Arşiv portalı bakımda", { status });
  }
  if (status === 429 || status === 503) return new GibError("rate-limit", "GİB çok fazla istek aldı", { status });
  const ok = status >= 200 && status <= 299;
  const text = ok ? "GİB beklenmeyen bir yanıt verdi" : `GİB beklenmeyen bir yanıt verdi (HTTP ${status})`;
  return new GibError("unknown", text, { status });
}

export function isAbortError(error: unknown): boolean {
  return typeof error === "object" && error !== null && (error as { name?: unknown }).name === "AbortError";
}
