import { describe, expect, it, vi } from "vitest";
import { GibError } from "../portal/errors";
import { currencyArgument, dateArgument, pastDateArgument, timeArgument, unitArgument, hasTwoDecimals } from "./args";
import {
  checkArguments,
  FRAMEWORK_TEXTS,
  defineTool,
  matchesWords,
  resolveCountry,
  toToolSchema,
  toolError,
  toolFailure,
  toolResult,
  withCompany,
  type ToolOutput,
} from "./framework";
import { mcpToolList, orderTools, runMcpTool } from "./mcp-tools";
import { createToolState } from "./state";
import { TOOL_TITLES } from "./titles";
import { UNBUILT_TOOLS } from "./tools";
import { testContext } from "./tool-context.test-support";
import { z } from "./zod";

const signal = new AbortController().signal;
const textOf = (output: { content: [{ text: string }] }) => output.content[0].text;
const errorOf = (output: { content: [{ text: string }] }) => (JSON.parse(textOf(output)) as { error: Record<string, unknown> }).error;

describe("argument messages", () => {
  const schema = z.object({
    name: z.string().min(1),
    code: z.string().min(3).max(5),
    count: z.number().int().min(1).max(500),
    price: z.number().positive().lt(1000000000),
    flag: z.boolean().optional(),
    tags: z.array(z.string()).min(1).max(2).optional(),
    nested: z.object({ inner: z.string() }).optional(),
    language: z.enum(["tr", "en", "both"]).optional(),
    maybe: z.string().min(1).nullable().optional(),
    date: dateArgument.optional(),
    past: pastDateArgument.optional(),
    time: timeArgument.optional(),
    currency: currencyArgument.optional(),
    unit: unitArgument.optional(),
    amount: z.number().refine(hasTwoDecimals, "Tutarı en çok iki ondalıkla yaz, örneğin 1250.50.").optional(),
  });
  const base = { name: "a", code: "abc", count: 1, price: 1 };

  it.each([
    [{}, { name: "Bu alan gerekli.", code: "Bu alan gerekli.", count: "Bu alan gerekli.", price: "Bu alan gerekli." }],
    [{ ...base, name: "" }, { name: "Boş olamaz." }],
    [{ ...base, name: 5 }, { name: "Metin olmalı." }],
    [{ ...base, code: "ab" }, { code: "En az 3 karakter olmalı." }],
    [{ ...base, code: "abcdef" }, { code: "En çok 5 karakter olabilir." }],
    [{ ...base, count: 2.5 }, { count: "Tam sayı olmalı." }],
    [{ ...base, count: "x" }, { count: "Tam sayı olmalı." }],
    [{ ...base, count: 0 }, { count: "1 ya da daha büyük olmalı." }],
    [{ ...base, count: 501 }, { count: "500 ya da daha küçük olmalı." }],
    [{ ...base, price: 0 }, { price: "0 değerinden büyük olmalı." }],
    [{ ...base, price: 1e9 }, { price: "1000000000 değerinden küçük olmalı." }],
    [{ ...base, price: "1" }, { price: "Sayı olmalı." }],
    [{ ...base, flag: "yes" }, { flag: "true ya da false olmalı." }],
    [{ ...base, tags: "a" }, { tags: "Liste olmalı." }],
    [{ ...base, tags: [] }, { tags: "En az 1 öğe olmalı." }],
    [{ ...base, tags: ["a", "b", "c"] }, { tags: "En çok 2 öğe olabilir." }],
    [{ ...base, tags: ["a", 2] }, { "tags.1": "Metin olmalı." }],
    [{ ...base, nested: [] }, { nested: "Nesne olmalı." }],
    [{ ...base, nested: {} }, { "nested.inner": "Bu alan gerekli." }],
    [{ ...base, language: "de" }, { language: "Şunlardan biri olmalı: tr, en, both." }],
    [{ ...base, maybe: "" }, { maybe: "Boş olamaz." }],
    [{ ...base, date: "1/10/2026" }, { date: "Tarihi GG/AA/YYYY biçiminde yaz, örneğin 01/10/2026." }],
    [{ ...base, date: "31/02/2026" }, { date: "Takvimde böyle bir gün yok." }],
    [{ ...base, past: "01/01/2999" }, { past: "Tarih bugünden sonra olamaz." }],
    [{ ...base, time: "24:00:00" }, { time: "Saati SS:DD:SS biçiminde yaz, 00:00:00 ile 23:59:59 arasında." }],
    [{ ...base, currency: "US" }, { currency: "Üç harfli bir para birimi kodu yaz, örneğin USD." }],
    [{ ...base, currency: "xyz" }, { currency: "GİB bu para birimi kodunu tanımıyor. TRY, USD ya da EUR gibi bir kod yaz." }],
    [{ ...base, unit: "X99" }, { unit: "GİB bu birim kodunu tanımıyor. C62, HUR, DAY, MON ya da ANN gibi bir kod yaz." }],
    [{ ...base, amount: 10.005 }, { amount: "Tutarı en çok iki ondalıkla yaz, örneğin 1250.50." }],
    ["text", { "(girdi)": "Nesne olmalı." }],
  ])("%j", (args, fields) => {
    const checked = checkArguments(schema, args);
    expect(checked.ok ? {} : checked.fields).toEqual(fields);
  });

  it("passes the upper-cased currency and drops undeclared members", () => {
    const checked = checkArguments(schema, { ...base, currency: "usd", extra: 1, maybe: null });
    expect(checked).toEqual({ ok: true, value: { ...base, currency: "USD", maybe: null } });
  });
});

describe("JSON Schema of the arguments", () => {
  it("emits the input side with the pattern messages and nothing the native check cannot read", () => {
    const { schema, patterns } = toToolSchema(
      z.object({
        date: dateArgument.describe("Invoice date"),
        currency: currencyArgument.optional(),
        count: z.number().int().min(1).nullable().optional(),
        items: z.array(z.object({ quantity: z.number().positive() })).min(1).max(100),
        plain: z.string().regex(/^a+$/),
      }),
    );
    expect(schema).toEqual({
      type: "object",
      properties: {
        date: { type: "string", pattern: "^\\d{2}\\/\\d{2}\\/\\d{4}$", description: "Invoice date" },
        currency: { type: "string", pattern: "^[A-Za-z]{3}$" },
        count: { anyOf: [{ type: "integer", minimum: 1, maximum: Number.MAX_SAFE_INTEGER }, { type: "null" }] },
        items: {
          type: "array",
          minItems: 1,
          maxItems: 100,
          items: { type: "object", properties: { quantity: { type: "number", exclusiveMinimum: 0 } }, required: ["quantity"] },
        },
        plain: { type: "string", pattern: "^a+$" },
      },
      required: ["date", "items", "plain"],
    });
    expect(patterns).toEqual({
      "^\\d{2}\\/\\d{2}\\/\\d{4}$": "Tarihi GG/AA/YYYY biçiminde yaz, örneğin 01/10/2026.",
      "^[A-Za-z]{3}$": "Üç harfli bir para birimi kodu yaz, örneğin USD.",
    });
  });

  it("lists the defined tools in title order with company last and the extension last", () => {
    const list = mcpToolList();
    expect(list.map((tool) => tool.name)).toEqual(Object.keys(TOOL_TITLES).filter((name) => !UNBUILT_TOOLS.has(name)));
    for (const tool of list) {
      expect(Object.keys(tool)).toEqual(["annotations", "description", "inputSchema", "name", "title", "x-korvane"]);
      const properties = Object.keys((tool.inputSchema.properties ?? {}) as object);
      if (tool.name === "list_companies") expect(properties).not.toContain("company");
      else expect(properties.at(-1)).toBe("company");
      const text = JSON.stringify(tool.inputSchema);
      for (const word of ['"$defs"', '"$ref"', '"format":"', '"additionalProperties"', '"$schema"']) expect(text).not.toContain(word);
    }
    const rate = list.find((tool) => tool.name === "get_exchange_rate");
    expect(rate).toMatchObject({
      title: "Kuru getir",
      "x-korvane": { patterns: { "^[A-Za-z]{3}$": "Üç harfli bir para birimi kodu yaz, örneğin USD." } },
    });
    expect(rate!["x-korvane"].check).toBeUndefined();
  });

  it("bounds every text argument of every tool and lists fixed values as written", () => {
    const unbounded: string[] = [];
    const visit = (node: unknown, path: string) => {
      if (typeof node !== "object" || node === null) return;
      const schema = node as Record<string, unknown>;
      if (schema.type === "string" && schema.maxLength === undefined && schema.enum === undefined && schema.pattern === undefined)
        unbounded.push(path);
      for (const [key, value] of Object.entries(schema)) {
        if (key === "properties") for (const [name, member] of Object.entries(value as object)) visit(member, `${path}.${name}`);
        else if (key === "items") visit(value, `${path}[]`);
        else if (key === "anyOf") for (const member of value as unknown[]) visit(member, path);
      }
    };
    const list = mcpToolList();
    for (const tool of list) visit(tool.inputSchema, tool.name);
    expect(unbounded).toEqual([]);
    const period = list.find((tool) => tool.name === "scan_gib_import")!.inputSchema.properties as Record<string, unknown>;
    expect(period.period).toMatchObject({ type: "string", enum: ["3-ay", "6-ay", "1-yil", "2-yil"] });
  });

  it("refuses to load a titled tool without a definition", () => {
    expect(() => orderTools([], ["list_customers"])).toThrow("MCP tool list_customers is not defined");
  });
});

describe("calling a tool", () => {
  const acme = { id: "c1", name: "Acme", taxID: "1234567890" };
  const twin = { id: "c2", name: "Twin", taxID: "1234567890" };
  const other = { id: "c3", name: "Öteki", taxID: "9876543210", hasCredentials: false };

  const runBody = vi.fn(async (context: { company(): { name: string } }, args: unknown): Promise<ToolOutput> =>
    toolResult({ args, name: context.company().name }, "yapıldı"),
  );
  const gated = defineTool({
    name: "delete_customer",
    description: "",
    annotations: { destructiveHint: true },
    inputSchema: z.object({ id: z.string().min(1) }),
    gib: false,
    limit: { max: 2, windowMs: 60_000 },
    run: runBody,
    summarize: ({ id }) => `#${id}`,
  });
  const portal = (run: () => Promise<ToolOutput>) =>
    defineTool({ name: "check_gib_connection", description: "", annotations: { readOnlyHint: true }, inputSchema: z.object({}), gib: true, run });

  it("checks the gate before the arguments, and answers compactly without a company", async () => {
    const outcome = await gated.call(testContext([acme]), { id: 5 }, signal);
    expect(outcome).toEqual({ output: toolError(FRAMEWORK_TEXTS.actionsOff, { code: "actions-off" }), summary: "Müşteriyi sil" });
    const wrong = await gated.call(testContext([acme], { actionsAllowed: true }), { id: 5 }, signal);
    expect(textOf(wrong.output)).toBe(
      '{"error":{"message":"Girdi aracın şemasına uymuyor.","code":"invalid-input","fields":{"id":"Metin olmalı."}}}',
    );
    expect(wrong.company).toBeUndefined();
  });

  it.each([
    ["1234567890", "ambiguous-company"],
    ["no such", "unknown-company"],
  ])("company %s → %s", async (company, code) => {
    const outcome = await gated.call(testContext([acme, twin], { actionsAllowed: true }), { id: "x", company }, signal);
    expect(errorOf(outcome.output).code).toBe(code);
    expect(outcome.summary).toBe("Müşteriyi sil");
  });

  it("runs on the named company, adds it to the result and counts the limit over all companies", async () => {
    const context = testContext([acme, other], { actionsAllowed: true });
    const first = await gated.call(context, { id: "7", company: "c3", extra: true }, signal);
    expect(first.company).toBe("Öteki");
    expect(first.summary).toBe("#7");
    expect(JSON.parse(textOf(first.output))).toEqual({
      company: { id: "c3", name: "Öteki", taxID: "9876543210" },
      args: { id: "7" },
      name: "Öteki",
      warnings: { extra: "Bu araç böyle bir alan almıyor, yok sayıldı." },
    });
    expect(textOf(first.output)).toContain('\n  "company"');
    await gated.call(context, { id: "8" }, signal);
    const refused = await gated.call(context, { id: "9" }, signal);
    expect(errorOf(refused.output)).toEqual({
      message: "Kısa sürede çok fazla istek geldi. 60 saniye sonra tekrar dene.",
      code: "rate-limit",
      retryAfterSeconds: 60,
      company: { id: "c1", name: "Acme", taxID: "1234567890" },
    });
  });

  it("answers a portal request still running at the call's deadline with the network error, and a waiting job as busy", async () => {
    const never = () => new Promise<ToolOutput>(() => {});
    const writing = defineTool({
      name: "create_invoice",
      description: "",
      annotations: {},
      inputSchema: z.object({}),
      gib: true,
      lateCheck: "list_invoices ile",
      run: never,
    });
    const cases: [tool: ReturnType<typeof defineTool>, message: string, code: string][] = [
      [writing, FRAMEWORK_TEXTS.lateUnsure("list_invoices ile"), "network"],
      [portal(never), "GİB’e ulaşılamadı. İnternet bağlantını kontrol et ya da biraz sonra tekrar dene.", "network"],
      [
        portal(() => new Promise((_, reject) => deadline.signal.addEventListener("abort", () => reject(deadline.signal.reason)))),
        FRAMEWORK_TEXTS.busy,
        "busy",
      ],
    ];
    let deadline = new AbortController();
    for (const [tool, message, code] of cases) {
      deadline = new AbortController();
      const context = testContext([{ ...acme, hasCredentials: true }]);
      const answer = tool.call(context, {}, deadline.signal);
      deadline.abort(new DOMException("deadline", "TimeoutError"));
      expect(errorOf((await answer).output)).toMatchObject({ message, code });
    }
    expect(FRAMEWORK_TEXTS.lateUnsure("list_invoices ile")).toMatch(/tekrar denemeden önce list_invoices ile kontrol et\.$/u);
  });

  it("names every argument it dropped, nested ones by their path, in the result or inside the error", async () => {
    const tool = defineTool({
      name: "create_service",
      description: "",
      annotations: {},
      inputSchema: z.object({ name: z.string().optional(), lines: z.array(z.object({ n: z.number() })).optional() }),
      gib: false,
      run: async (_context, args) => (args.name === "x" ? toolError("hayır", { code: "no" }) : toolResult({ ok: true, warnings: { name: "w" } })),
    });
    const context = testContext([acme]);
    const ok = await tool.call(context, { name: "a", Name: "b", lines: [{ n: 1 }, { n: 2, m: 3 }] }, signal);
    expect(JSON.parse(textOf(ok.output)).warnings).toEqual({
      name: "w",
      Name: FRAMEWORK_TEXTS.droppedArgument,
      "lines.1.m": FRAMEWORK_TEXTS.droppedArgument,
    });
    const failed = await tool.call(context, { name: "x", extra: 1 }, signal);
    expect(errorOf(failed.output)).toMatchObject({ code: "no", warnings: { extra: FRAMEWORK_TEXTS.droppedArgument } });
    const clean = await tool.call(context, { name: "a" }, signal);
    expect(JSON.parse(textOf(clean.output)).warnings).toEqual({ name: "w" });
  });

  it("a portal tool without credentials answers auth with the company", async () => {
    const outcome = await portal(async () => toolResult({}))
      .call(testContext([acme, other]), { company: "c3" }, signal);
    expect(errorOf(outcome.output)).toMatchObject({ code: "auth", company: { id: "c3" } });
  });

  it("a read-only portal tool meeting a locked session closes it and runs once more only while agents may act", async () => {
    const locked = new GibError("session-locked", "locked");
    const body = vi.fn<() => Promise<ToolOutput>>().mockRejectedValueOnce(locked).mockResolvedValueOnce(toolResult({ ok: 1 }));
    const forceLogout = vi.fn(async () => {});
    const onAction = vi.fn();
    const outcome = await portal(body).call(
      testContext([acme], { actionsAllowed: true, overrides: { forceLogout, onAction } }),
      {},
      signal,
    );
    expect(JSON.parse(textOf(outcome.output))).toMatchObject({ ok: 1 });
    expect(forceLogout).toHaveBeenCalledTimes(1);
    expect(onAction).toHaveBeenCalledWith({ kind: "gib-session-closed" });

    const again = vi.fn<() => Promise<ToolOutput>>().mockRejectedValue(locked);
    const off = await portal(again).call(testContext([acme], { overrides: { forceLogout } }), {}, signal);
    expect(errorOf(off.output).code).toBe("session-locked");
    expect(again).toHaveBeenCalledTimes(1);
    expect(forceLogout).toHaveBeenCalledTimes(1);
  });

  it("runMcpTool summarises the activity, also for a name that names no tool", async () => {
    const unknown = await runMcpTool(testContext([acme]), "nope", {}, signal);
    expect(unknown.activity).toEqual({ ok: false, result: "Bilinmeyen araç: nope", summary: "nope" });
    expect(errorOf(unknown.result).code).toBe("unknown-tool");
    const listed = await runMcpTool(testContext([acme]), "list_customers", undefined, signal);
    expect(listed.activity).toEqual({ company: "Acme", ok: true, result: "0 müşteri", summary: "Müşterileri listele" });
    expect("activity" in listed.result).toBe(false);
    const failed = await runMcpTool(testContext([acme]), "get_exchange_rate", { currency: "TRY" }, signal);
    expect(failed.activity).toEqual({ ok: false, result: "Girdi aracın şemasına uymuyor.", summary: "Kuru getir" });
  });
});

describe("results and failures", () => {
  it("toolFailure: aborted job, locked session, portal codes, Turkish and English errors", () => {
    const controller = new AbortController();
    controller.abort();
    expect(errorOf(toolFailure(controller.signal.reason, controller.signal)).code).toBe("busy");
    expect(errorOf(toolFailure(new GibError("session-locked", "x"))).code).toBe("session-locked");
    expect(errorOf(toolFailure(new GibError("validation", "x", { gibMessage: "Alıcı hatalı!" })))).toEqual({
      message: "GİB bu işlemi kabul etmedi. Bilgileri kontrol edip tekrar dene.",
      code: "validation",
      detail: "GİB’in mesajı: Alıcı hatalı.",
    });
    expect(errorOf(toolFailure(new Error("Şirket bulunamadı")))).toEqual({ message: "Şirket bulunamadı" });
    expect(errorOf(toolFailure(new Error("boom")))).toEqual({ message: "İşlem tamamlanamadı. Tekrar dene." });
    expect(errorOf(toolFailure(new Error("fetch failed")))).toEqual({
      message: "Bağlantı kurulamadı. İnternet bağlantını kontrol et.",
    });
  });

  it("withCompany puts the company first, inside error for failures, and leaves non-JSON alone", () => {
    const ref = { id: "c1", name: "Acme" };
    expect(JSON.parse(textOf(withCompany(toolResult({ a: 1 }, "x"), ref)))).toEqual({ company: ref, a: 1 });
    expect(withCompany(toolResult({ a: 1 }, "x"), ref).activity).toBe("x");
    expect(errorOf(withCompany(toolError("m", { code: "c" }), ref))).toEqual({ message: "m", code: "c", company: ref });
    const html: ToolOutput = { content: [{ text: "<html>", type: "text" }] };
    expect(withCompany(html, ref)).toBe(html);
  });

  it("matchesWords and resolveCountry fold Turkish letters", () => {
    expect(matchesWords("IĞDIR tic", "Iğdır Ticaret")).toBe(true);
    expect(matchesWords("ist", "Ankara")).toBe(false);
    expect(matchesWords(undefined)).toBe(true);
    expect(resolveCountry(" germany ")).toBe("Almanya");
    expect(resolveCountry("TÜRKİYE")).toBe("Türkiye");
    expect(resolveCountry("")).toBe("");
    expect(resolveCountry("Atlantis")).toBeNull();
  });

  it("the tool state of a context is the one given", () => {
    const state = createToolState();
    expect(testContext([{ id: "a", name: "A" }], { state }).state).toBe(state);
  });
});
