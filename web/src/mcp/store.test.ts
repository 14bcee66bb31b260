import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  ACTIVITY_LIMIT,
  MCP_ACTIVITY_KEY,
  MCP_SETTINGS_KEY,
  adoptMcpSettings,
  appendActivity,
  clearActivity,
  getActivity,
  getMcpSettings,
  loadMcpSettings,
  normalizeMcpSettings,
  resetMcpStoreForTests,
  setMcpSettingsSink,
  subscribeMcpStore,
  toTrayEntries,
  updateMcpSettings,
  type ActivityEntry,
} from "./store";
import { setItemWithRoom } from "../store/storage";

const row = (n: number, extra: Partial<ActivityEntry> = {}): ActivityEntry => ({
  ok: true,
  result: `r${n}`,
  summary: "Müşterileri listele",
  at: new Date(Date.UTC(2026, 0, 1, 0, 0, n)).toISOString(),
  id: `${n}-${n}`,
  tool: "list_customers",
  ...extra,
});

beforeEach(() => {
  localStorage.clear();
  resetMcpStoreForTests();
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("MCP settings", () => {
  it.each([
    [null, { allowActions: false, enabled: false, port: 41234, showInMenuBar: true }],
    ["text", { allowActions: false, enabled: false, port: 41234, showInMenuBar: true }],
    [{ enabled: true, port: 80 }, { allowActions: false, enabled: true, port: 41234, showInMenuBar: true }],
    [{ port: 1024.5 }, { allowActions: false, enabled: false, port: 41234, showInMenuBar: true }],
    [{ port: 65535, allowActions: "true" }, { allowActions: false, enabled: false, port: 65535, showInMenuBar: true }],
    [{ showInMenuBar: "false" }, { allowActions: false, enabled: false, port: 41234, showInMenuBar: true }],
    [{ showInMenuBar: false, allowActions: true }, { allowActions: true, enabled: false, port: 41234, showInMenuBar: false }],
  ])("normalises %j", (value, expected) => {
    expect(normalizeMcpSettings(value)).toEqual(expected);
  });

  it("reads defaults from broken storage and writes the members in their order", () => {
    localStorage.setItem(MCP_SETTINGS_KEY, "{not json");
    expect(loadMcpSettings().port).toBe(41234);
    const sink = vi.fn();
    setMcpSettingsSink(sink);
    updateMcpSettings({ port: 5000, enabled: true });
    expect(localStorage.getItem(MCP_SETTINGS_KEY)).toBe(
      '{"allowActions":false,"enabled":true,"port":5000,"showInMenuBar":true}',
    );
    expect(sink).toHaveBeenCalledWith({ allowActions: false, enabled: true, port: 5000, showInMenuBar: true });
  });

  it("adopts a native copy without calling the sink, and an equal one changes nothing", () => {
    const sink = vi.fn();
    const listener = vi.fn();
    setMcpSettingsSink(sink);
    subscribeMcpStore(listener);
    adoptMcpSettings({ ...getMcpSettings() });
    expect(listener).not.toHaveBeenCalled();
    adoptMcpSettings({ ...getMcpSettings(), enabled: true });
    expect(listener).toHaveBeenCalledTimes(1);
    expect(getMcpSettings().enabled).toBe(true);
    expect(sink).not.toHaveBeenCalled();
  });
});

describe("activity log", () => {
  it("keeps only valid stored rows, newest first, and pushes the oldest out at 201", () => {
    localStorage.setItem(MCP_ACTIVITY_KEY, JSON.stringify([row(1), { ...row(2), ok: "yes" }, row(3, { company: 5 as never })]));
    expect(getActivity().map((r) => r.id)).toEqual(["1-1"]);
    resetMcpStoreForTests();
    localStorage.clear();
    for (let n = 1; n <= ACTIVITY_LIMIT + 1; n++) appendActivity(row(n));
    const list = getActivity();
    expect(list).toHaveLength(ACTIVITY_LIMIT);
    expect(list[0]!.id).toBe("201-201");
    expect(list.at(-1)!.id).toBe("2-2");
    expect(JSON.parse(localStorage.getItem(MCP_ACTIVITY_KEY)!)).toHaveLength(ACTIVITY_LIMIT);
    clearActivity();
    expect(getActivity()).toEqual([]);
    expect(localStorage.getItem(MCP_ACTIVITY_KEY)).toBe("[]");
  });

  it("sends the five newest rows with a readable time to the menu bar, with titles", () => {
    const rows = [row(9, { at: "never" }), ...[8, 7, 6, 5, 4, 3].map((n) => row(n, n === 8 ? { company: "Acme" } : {}))];
    const tray = toTrayEntries(rows);
    expect(tray).toHaveLength(5);
    expect(tray[0]).toEqual({ at: Date.parse(rows[1]!.at), company: "Acme", ok: true, result: "r8", title: "Müşterileri listele" });
    expect(tray[1]!.company).toBeNull();
    expect(toTrayEntries([row(1, { tool: "made_up" })])[0]!.title).toBe("made_up");
  });
});

// A local storage of a fixed size in characters, refusing a write that does not fit as a full one does.
function fullStorage(capacity: number) {
  const data = new Map<string, string>();
  const used = () => [...data].reduce((sum, [k, v]) => sum + k.length + v.length, 0);
  const storage = {
    getItem: (key: string) => data.get(key) ?? null,
    removeItem: (key: string) => void data.delete(key),
    setItem(key: string, value: string) {
      const before = data.get(key);
      data.set(key, value);
      if (used() <= capacity) return;
      if (before === undefined) data.delete(key);
      else data.set(key, before);
      throw Object.assign(new Error("full"), { name: "QuotaExceededError" });
    },
    clear: () => data.clear(),
  };
  vi.stubGlobal("localStorage", storage);
  return data;
}

describe("activity log and a full storage", () => {
  const bigInput = "x".repeat(3000);

  it("drops its oldest rows, then shortens arguments, and keeps every row in memory", () => {
    const data = fullStorage(20_000);
    for (let n = 1; n <= 30; n++) appendActivity(row(n, { input: bigInput }));
    const stored = JSON.parse(data.get(MCP_ACTIVITY_KEY)!) as ActivityEntry[];
    expect(stored.length).toBeGreaterThan(0);
    expect(stored.length).toBeLessThan(30);
    expect(stored[0]!.id).toBe("30-30");
    expect(getActivity()).toHaveLength(30);

    vi.unstubAllGlobals();
    fullStorage(2_000);
    appendActivity(row(31, { input: bigInput }));
    const short = JSON.parse(localStorage.getItem(MCP_ACTIVITY_KEY)!) as ActivityEntry[];
    expect(short).toHaveLength(1);
    expect(short[0]!.input!.length).toBeLessThan(bigInput.length);
    expect(short[0]!.input).toMatch(/… kısaltıldı$/u);
  });

  it("gives way to the company list: the store's write that did not fit fits once the log has yielded", () => {
    const data = fullStorage(40_000);
    for (let n = 1; n <= 12; n++) appendActivity(row(n, { input: bigInput }));
    const entities = JSON.stringify([{ id: "e1", name: "Şirket", notes: "y".repeat(15_000) }]);
    expect(() => localStorage.setItem("fatura-entities", entities)).toThrow();
    setItemWithRoom(localStorage, "fatura-entities", entities);
    expect(data.get("fatura-entities")).toBe(entities);
    // The log comes back smaller rather than pushing the company list out again.
    appendActivity(row(13, { input: bigInput }));
    expect(data.get("fatura-entities")).toBe(entities);
    expect(getActivity()).toHaveLength(13);
  });
});
