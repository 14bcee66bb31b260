// What every agent tool shares: its wrapper with the fixed order of steps (gate, arguments,
// company, credentials, rate limit, run, one retry after closing a locked portal session), the
// result and error shapes, the Turkish argument messages and the JSON Schema of its arguments.
import { describeGibError, GIB_ERROR_CATALOG, isSessionLocked } from "../portal/catalog";
import { TEXT_LIMITS } from "../records/text-limits";
import { isGibError } from "../portal/errors";
import type { McpToolContext } from "./context-types";
import { isGatedTool, toolTitle } from "./titles";
import { z } from "./zod";
import { foldTurkish } from "../invoice/turkish";
import { countryOptions } from "../invoice/countries";

export interface ToolOutput {
  content: [{ text: string; type: "text" }];
  isError?: true;
  activity?: string;
}

export type ToolResult = Omit<ToolOutput, "activity">;

export interface ToolAnnotations {
  readOnlyHint?: boolean;
  destructiveHint?: boolean;
  idempotentHint?: boolean;
  openWorldHint?: boolean;
}

type ObjectSchema = z.ZodObject<z.ZodRawShape>;

export interface ToolDefinition<S extends ObjectSchema = ObjectSchema> {
  name: string;
  description: string;
  annotations: ToolAnnotations;
  inputSchema: S;
  gib: boolean;
  limit?: { max: number; windowMs: number };
  scoped?: boolean;
  /**
   * Where to look whether the change happened, for a tool whose portal change may have gone through
   * when the portal does not answer in time (it creates, signs or deletes).
   */
  lateCheck?: string;
  run(context: McpToolContext, args: z.output<S>, signal: AbortSignal): Promise<ToolOutput>;
  summarize?(args: z.output<S>): string | undefined;
}

export interface ToolOutcome {
  company?: string;
  output: ToolOutput;
  summary: string;
}

export interface WrappedTool {
  name: string;
  description: string;
  annotations: ToolAnnotations;
  inputSchema: ObjectSchema;
  call(context: McpToolContext, args: unknown, signal: AbortSignal): Promise<ToolOutcome>;
}

function defined(members: Record<string, unknown>): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(members)) if (value !== undefined) out[key] = value;
  return out;
}

export function toolResult(object: unknown, activity?: string): ToolOutput {
  const output: ToolOutput = { content: [{ text: JSON.stringify(object, null, 2), type: "text" }] };
  if (activity !== undefined) output.activity = activity;
  return output;
}

export function toolError(message: string, extra: Record<string, unknown> = {}): ToolOutput {
  const error = { message, ...defined(extra) };
  return { content: [{ text: JSON.stringify({ error }), type: "text" }], isError: true };
}

export const FRAMEWORK_TEXTS = {
  actionsOff:
    "Bu işlem kapalı. Korvane’de MCP sayfasındaki “Ajanlar onaylayabilir ve silebilir” anahtarını aç, sonra tekrar dene.",
  invalidInput: "Girdi aracın şemasına uymuyor.",
  unknownCompany: "Bu şirket Korvane’de yok. Şirketleri list_companies ile listele.",
  ambiguousCompany: "Bu VKN / TCKN’yle birden fazla şirket var. Şirketi list_companies’teki id’siyle ver.",
  auth: "Bu şirketin GİB hesabı Korvane’de bağlı değil. Korvane’de şirketi seçip Ayarlar › GİB hesabı’ndan kullanıcı kodunu ve şifreni gir.",
  rateLimit: (seconds: number) => `Kısa sürede çok fazla istek geldi. ${seconds} saniye sonra tekrar dene.`,
  busy: "Korvane’de başka bir GİB işlemi sürüyor (SMS onayı gibi) ya da GİB yavaş. Biraz sonra tekrar dene.",
  sessionLocked:
    "GİB’de açık bir oturum var. close_gib_session ile kapat, sonra isteği tekrar gönder. close_gib_session için Korvane’de MCP sayfasındaki “Ajanlar onaylayabilir ve silebilir” anahtarı açık olmalı.",
  unknownTool: (name: string) => `Bilinmeyen araç: ${name}`,
  nothingToChange: (fields: readonly string[]) => `Değiştirilecek bir alan ver: ${fields.join(", ")}.`,
  droppedArgument: "Bu araç böyle bir alan almıyor, yok sayıldı.",
  lateUnsure: (check: string) =>
    `GİB’e ulaşılamadı: istek zamanında yanıtlanmadı. İşlemin sonucu bilinmiyor, GİB’de yine de tamamlanmış olabilir: tekrar denemeden önce ${check} kontrol et.`,
  lateOffline: "Yanıt zamanında gelmedi: bağlantı kurulamadı. İnternet bağlantını kontrol et ya da biraz sonra tekrar dene.",
} as const;

/** The refusal of an update that names nothing to change, with the fields it takes. */
export function nothingToChange(fields: readonly string[]): ToolOutput {
  return toolError(FRAMEWORK_TEXTS.invalidInput, {
    code: "invalid-input",
    fields: { "(girdi)": FRAMEWORK_TEXTS.nothingToChange(fields) },
  });
}

/** True when at least one of the named arguments was given (null counts: it clears a default). */
export function givesAny(args: Record<string, unknown>, fields: readonly string[]): boolean {
  return fields.some((field) => args[field] !== undefined);
}

export function toolFailure(error: unknown, signal?: AbortSignal): ToolOutput {
  if (signal?.aborted && error === signal.reason) return toolError(FRAMEWORK_TEXTS.busy, { code: "busy" });
  if (isSessionLocked(error)) return toolError(FRAMEWORK_TEXTS.sessionLocked, { code: "session-locked" });
  const description = describeGibError(error);
  if (!isGibError(error)) return toolError(description.text);
  return toolError(description.text, { code: description.code, detail: description.detail });
}

export interface CompanyRef {
  id: string;
  name: string;
  taxID?: string;
}

/** The output's text as a JSON object, or undefined when it is not one. */
function outputRecord(output: ToolOutput): Record<string, unknown> | undefined {
  let value: unknown;
  try {
    value = JSON.parse(output.content[0].text);
  } catch {
    return undefined;
  }
  return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : undefined;
}

export function withCompany(output: ToolOutput, company: CompanyRef): ToolOutput {
  const record = outputRecord(output);
  if (!record) return output;
  const errorMember = record.error;
  const next =
    output.isError && typeof errorMember === "object" && errorMember !== null
      ? { error: { ...errorMember, company } }
      : { company, ...record };
  return { ...output, content: [{ text: JSON.stringify(next, null, 2), type: "text" }] };
}

// Argument messages: the same words as the native check, so an agent reads the same whichever side refuses.

/** A bound as a plain decimal, written out in full. */
export function boundText(n: number | bigint): string {
  if (typeof n === "bigint") return n.toString();
  if (Number.isInteger(n)) return BigInt(n).toString();
  const text = String(n);
  if (!/e/iu.test(text)) return text;
  return n.toFixed(20).replace(/0+$/u, "");
}

const TYPE_MESSAGES: Record<string, string> = {
  string: "Metin olmalı.",
  number: "Sayı olmalı.",
  int: "Tam sayı olmalı.",
  boolean: "true ya da false olmalı.",
  array: "Liste olmalı.",
  object: "Nesne olmalı.",
};

function isIntegerSchema(schema: unknown): boolean {
  const checks = (schema as { _zod?: { def?: { checks?: { _zod?: { def?: { format?: unknown } } }[] } } })?._zod?.def
    ?.checks;
  return (checks ?? []).some((check) => {
    const format = check._zod?.def?.format;
    return typeof format === "string" && /int/u.test(format);
  });
}

/** The generic message of one problem found by the argument check (a check's own message wins before this). */
export function inputIssueMessage(issue: z.core.$ZodRawIssue): string {
  switch (issue.code) {
    case "invalid_type": {
      if (issue.input === undefined) return "Bu alan gerekli.";
      const expected = issue.expected === "number" && isIntegerSchema(issue.inst ?? (issue as { schema?: unknown }).schema)
        ? "int"
        : issue.expected;
      return TYPE_MESSAGES[expected] ?? "Beklenen türde değil.";
    }
    case "too_small": {
      const n = boundText(issue.minimum as number | bigint);
      if (issue.origin === "string") return issue.minimum === 1 ? "Boş olamaz." : `En az ${n} karakter olmalı.`;
      if (issue.origin === "array") return `En az ${n} öğe olmalı.`;
      if (issue.origin === "number" || issue.origin === "int" || issue.origin === "bigint")
        return issue.inclusive ? `${n} ya da daha büyük olmalı.` : `${n} değerinden büyük olmalı.`;
      return "Beklenen biçimde değil.";
    }
    case "too_big": {
      const n = boundText(issue.maximum as number | bigint);
      if (issue.origin === "string") return `En çok ${n} karakter olabilir.`;
      if (issue.origin === "array") return `En çok ${n} öğe olabilir.`;
      if (issue.origin === "number" || issue.origin === "int" || issue.origin === "bigint")
        return issue.inclusive ? `${n} ya da daha küçük olmalı.` : `${n} değerinden küçük olmalı.`;
      return "Beklenen biçimde değil.";
    }
    case "invalid_union": {
      // No alternative takes the value's type: the first says what is expected, as the native check does.
      const first = (issue as { errors?: readonly (readonly { message?: string }[])[] }).errors?.[0]?.[0]?.message;
      return first ?? "Beklenen biçimde değil.";
    }
    case "invalid_value":
      return `Şunlardan biri olmalı: ${issue.values.map((v) => (typeof v === "string" ? v : JSON.stringify(v))).join(", ")}.`;
    default:
      return "Beklenen biçimde değil.";
  }
}

/** Problem path → message, the first message of a path winning, in the order the check reports them. */
export function issueFields(issues: readonly z.core.$ZodIssue[]): Record<string, string> {
  const fields: Record<string, string> = {};
  for (const issue of issues) {
    const key = issue.path.length === 0 ? "(girdi)" : issue.path.map(String).join(".");
    if (!Object.hasOwn(fields, key)) fields[key] = issue.message;
  }
  return fields;
}

export function checkArguments<S extends ObjectSchema>(
  schema: S,
  args: unknown,
): { ok: true; value: z.output<S> } | { ok: false; fields: Record<string, string> } {
  const parsed = schema.safeParse(args === undefined ? {} : args, { error: (issue) => inputIssueMessage(issue) });
  return parsed.success ? { ok: true, value: parsed.data } : { ok: false, fields: issueFields(parsed.error.issues) };
}

// Arguments the schema does not declare are dropped by the check; the agent is told which.

interface SchemaDef {
  type?: string;
  shape?: Record<string, z.ZodType>;
  element?: z.ZodType;
  innerType?: z.ZodType;
  in?: z.ZodType;
  out?: z.ZodType;
}

const defOf = (schema: unknown): SchemaDef => (schema as { _zod?: { def?: SchemaDef } })?._zod?.def ?? {};

/** The schema that reads the value as given: wrappers and pipes are looked through. */
function inputSide(schema: z.ZodType): z.ZodType {
  let current = schema;
  for (let depth = 0; depth < 20; depth++) {
    const def = defOf(current);
    const inner = def.type === "pipe" ? (defOf(def.in).type === "transform" ? def.out : def.in) : def.innerType;
    if (inner === undefined) return current;
    current = inner;
  }
  return current;
}

/** The paths of the members of `value` that `schema` has no place for, in the order they were given. */
export function droppedArguments(schema: z.ZodType, value: unknown, path: readonly string[] = []): string[] {
  const def = defOf(inputSide(schema));
  if (def.type === "object" && def.shape && typeof value === "object" && value !== null && !Array.isArray(value)) {
    const dropped: string[] = [];
    for (const [key, member] of Object.entries(value)) {
      const declared = Object.hasOwn(def.shape, key) ? def.shape[key] : undefined;
      if (declared === undefined) dropped.push([...path, key].join("."));
      else dropped.push(...droppedArguments(declared, member, [...path, key]));
    }
    return dropped;
  }
  if (def.type === "array" && def.element && Array.isArray(value))
    return value.flatMap((item, index) => droppedArguments(def.element!, item, [...path, String(index)]));
  return [];
}

/** The output with a warning under each dropped argument; a text that is not a JSON object stays as it is. */
export function withDroppedWarnings(output: ToolOutput, dropped: readonly string[]): ToolOutput {
  if (dropped.length === 0) return output;
  const record = outputRecord(output);
  if (!record) return output;
  const addTo = (holder: Record<string, unknown>) => {
    const current = holder.warnings;
    const warnings: Record<string, unknown> =
      typeof current === "object" && current !== null && !Array.isArray(current) ? { ...current } : {};
    for (const path of dropped) warnings[path] ??= FRAMEWORK_TEXTS.droppedArgument;
    return { ...holder, warnings };
  };
  const errorMember = record.error;
  const next =
    output.isError && typeof errorMember === "object" && errorMember !== null
      ? { ...record, error: addTo(errorMember as Record<string, unknown>) }
      : addTo(record);
  const text = output.content[0].text.includes("\n") ? JSON.stringify(next, null, 2) : JSON.stringify(next);
  return { ...output, content: [{ text, type: "text" }] };
}

// The call's deadline (an abort with a TimeoutError; a cancel is not one): the queue refuses a job
// that still waits at once, so a run still going this long after it is held by a portal request
// that has not answered, and the agent must hear so before its client gives up.
const LATE_GRACE_MS = 100;

const isDeadline = (signal: AbortSignal) => (signal.reason as { name?: unknown } | undefined)?.name === "TimeoutError";

async function answerBy(work: Promise<ToolOutcome>, signal: AbortSignal, late: () => ToolOutcome): Promise<ToolOutcome> {
  if (signal.aborted) return work;
  let onAbort: () => void = () => {};
  const deadline = new Promise<ToolOutcome>((resolve) => {
    onAbort = () => {
      if (isDeadline(signal)) setTimeout(() => resolve(late()), LATE_GRACE_MS);
    };
    signal.addEventListener("abort", onAbort, { once: true });
  });
  try {
    return await Promise.race([work, deadline]);
  } finally {
    signal.removeEventListener("abort", onAbort);
  }
}

// JSON Schema for the native list and check.

export type JsonSchema = Record<string, unknown>;

interface RegexCheck {
  _zod: { def: { check?: string; format?: string; pattern?: RegExp; error?: (issue: unknown) => unknown } };
}

export function toToolSchema(schema: z.ZodType): { schema: JsonSchema; patterns: Record<string, string> } {
  const patterns: Record<string, string> = {};
  const json = z.toJSONSchema(schema, {
    target: "draft-2020-12",
    io: "input",
    unrepresentable: "any",
    reused: "inline",
    override(ctx) {
      const pattern = ctx.jsonSchema.pattern;
      if (typeof pattern !== "string") return;
      const checks = ((ctx.zodSchema as { _zod: { def: { checks?: RegexCheck[] } } })._zod.def.checks ?? []) as RegexCheck[];
      for (const check of checks) {
        const def = check._zod.def;
        if (def.format !== "regex" || !(def.pattern instanceof RegExp) || def.pattern.source !== pattern) continue;
        const message = def.error?.({ code: "invalid_format", format: "regex", pattern: def.pattern.toString() });
        const text = typeof message === "string" ? message : (message as { message?: unknown } | undefined)?.message;
        if (typeof text === "string") patterns[pattern] = text;
      }
    },
  }) as JsonSchema;
  delete json.$schema;
  return { schema: json, patterns };
}

// Shared argument schemas.

export const COMPANY_ARGUMENT_DESCRIPTION =
  "The company to act on: its id or VKN/TCKN from list_companies. Defaults to the company active in Korvane. Naming another company never switches Korvane's active company.";
export const companyArgument = z.string().max(TEXT_LIMITS.id).min(1).optional().describe(COMPANY_ARGUMENT_DESCRIPTION);

export function defineTool<S extends ObjectSchema>(definition: ToolDefinition<S>): WrappedTool {
  const { name, description, annotations, gib, lateCheck, limit, run, summarize } = definition;
  const scoped = definition.scoped ?? true;
  const inputSchema: ObjectSchema = scoped
    ? definition.inputSchema.extend({ company: companyArgument })
    : definition.inputSchema;
  const title = toolTitle(name);
  const readOnly = annotations.readOnlyHint === true;

  async function call(context: McpToolContext, args: unknown, signal: AbortSignal): Promise<ToolOutcome> {
    const dropped = droppedArguments(inputSchema, args);
    const outcome = await checkedCall(context, args, signal);
    return dropped.length === 0 ? outcome : { ...outcome, output: withDroppedWarnings(outcome.output, dropped) };
  }

  async function checkedCall(context: McpToolContext, args: unknown, signal: AbortSignal): Promise<ToolOutcome> {
    if (isGatedTool(name) && !context.actionsAllowed())
      return { output: toolError(FRAMEWORK_TEXTS.actionsOff, { code: "actions-off" }), summary: title };
    const checked = checkArguments(inputSchema, args);
    if (!checked.ok)
      return {
        output: toolError(FRAMEWORK_TEXTS.invalidInput, { code: "invalid-input", fields: checked.fields }),
        summary: title,
      };
    const { company: companyText, ...rest } = checked.value as Record<string, unknown>;
    const toolArgs = (scoped ? rest : checked.value) as z.output<S>;
    let target = context;
    if (scoped && typeof companyText === "string") {
      const found = context.forCompany(companyText);
      if (found === null)
        return { output: toolError(FRAMEWORK_TEXTS.unknownCompany, { code: "unknown-company" }), summary: title };
      if (found === "ambiguous")
        return { output: toolError(FRAMEWORK_TEXTS.ambiguousCompany, { code: "ambiguous-company" }), summary: title };
      target = found;
    }
    const company = target.company();
    const summary = summarize?.(toolArgs) || title;
    const finish = (output: ToolOutput): ToolOutcome => {
      const taxID = company.companyInfo.taxID;
      const ref: CompanyRef = { id: company.id, name: company.name, ...(taxID ? { taxID } : {}) };
      return { company: company.name, output: scoped ? withCompany(output, ref) : output, summary };
    };
    if (gib && !company.hasCredentials) return finish(toolError(FRAMEWORK_TEXTS.auth, { code: "auth" }));
    if (limit) {
      const decision = target.state.allow(name, limit.max, limit.windowMs);
      if (!decision.ok)
        return finish(
          toolError(FRAMEWORK_TEXTS.rateLimit(decision.wait), { code: "rate-limit", retryAfterSeconds: decision.wait }),
        );
    }
    const work = async (): Promise<ToolOutcome> => {
      try {
        return finish(await run(target, toolArgs, signal));
      } catch (error) {
        if (!(gib && readOnly && isSessionLocked(error) && target.actionsAllowed())) return finish(toolFailure(error, signal));
        try {
          await target.forceLogout();
          target.onAction({ kind: "gib-session-closed" });
          return finish(await run(target, toolArgs, signal));
        } catch (retryError) {
          return finish(toolFailure(retryError, signal));
        }
      }
    };
    const late = (): ToolOutcome => {
      if (lateCheck !== undefined) return finish(toolError(FRAMEWORK_TEXTS.lateUnsure(lateCheck), { code: "network" }));
      return finish(toolError(gib ? GIB_ERROR_CATALOG.network.text : FRAMEWORK_TEXTS.lateOffline, { code: "network" }));
    };
    return answerBy(work(), signal, late);
  }

  return { name, description, annotations, inputSchema, call };
}

// Word and country matching of the tools' searches.

export function matchesWords(query: string | undefined, ...texts: readonly (string | undefined)[]): boolean {
  if (query === undefined) return true;
  const haystack = foldTurkish(texts.map((text) => text ?? "").join(" "));
  return foldTurkish(query)
    .split(/\s+/u)
    .filter((word) => word !== "")
    .every((word) => haystack.includes(word));
}

export function resolveCountry(text: string): string | null {
  const folded = foldTurkish(text.trim());
  if (folded === "") return "";
  const found = countryOptions.find((option) =>
    [option.gib, option.label, option.en, ...option.aliases].some((name) => foldTurkish(name) === folded),
  );
  return found ? found.label : null;
}
