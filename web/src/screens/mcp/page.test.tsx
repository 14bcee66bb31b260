import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { toast } from "sonner";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const STATUS = { running: true, port: 41234, bridgePath: "/opt/k/korvane-mcp", bridgeFound: true, home: "/home/u", clients: [] };
const native = vi.hoisted(() => ({
  status: vi.fn(async (): Promise<unknown> => null),
  agents: vi.fn(async (): Promise<unknown> => []),
  add: vi.fn(async (_ids: string[]): Promise<unknown> => []),
  remove: vi.fn(async (_ids: string[]): Promise<unknown> => []),
}));
vi.mock("../../mcp/native", () => ({
  mcpStatus: () => native.status(),
  mcpAgents: () => native.agents(),
  mcpAgentsAdd: (ids: string[]) => native.add(ids),
  mcpAgentsRemove: (ids: string[]) => native.remove(ids),
}));
const company = vi.hoisted(() => ({ name: "Deneme Ltd." }));
vi.mock("../../store", () => ({ useStore: () => ({ activeEntity: company }) }));

import { MCP_ACTIVITY_KEY, resetMcpStoreForTests, type ActivityEntry } from "../../mcp/store";
import { McpPage } from "./index";

const HOSTILE = `<img src=x onerror="window.__pwned=1">`;
// The queries answer, then the query cache tells the page on a later turn.
const flush = () =>
  act(async () => {
    for (let i = 0; i < 5; i += 1) await new Promise((resolve) => setTimeout(resolve, 0));
  });

function entry(i: number, over: Partial<ActivityEntry> = {}): ActivityEntry {
  return { ok: true, result: `sonuç ${i}`, summary: `özet ${i}`, at: "2026-12-26T10:00:00.000Z", id: `${i}-${i}`, tool: "list_invoices", ...over };
}
const agent = (id: string, name: string, over: Record<string, unknown> = {}) => ({
  id,
  name,
  installed: true,
  configPath: `/home/u/.${id}/mcp.json`,
  ourServerInstalled: false,
  error: null,
  ...over,
});

async function mount(activity: ActivityEntry[] = []) {
  localStorage.setItem(MCP_ACTIVITY_KEY, JSON.stringify(activity));
  const view = render(
    <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
      <McpPage />
    </QueryClientProvider>,
  );
  await flush();
  return view;
}
const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;
const rowOf = (label: string) => screen.getByText(label).closest<HTMLElement>("[data-slot=settings-row]")!;

beforeEach(() => {
  window.__korvane = { desktop: true, dispatch: () => {} };
  localStorage.clear();
  resetMcpStoreForTests();
  for (const fn of Object.values(native)) fn.mockReset();
  native.status.mockResolvedValue(STATUS);
  native.agents.mockResolvedValue([]);
  native.add.mockImplementation(async (ids) => ids.map((id) => ({ id, success: true, path: "", changed: true, error: null })));
  native.remove.mockImplementation(async (ids) => ids.map((id) => ({ id, success: true, path: "", changed: true, error: null })));
  vi.spyOn(toast, "success");
  vi.spyOn(toast, "error");
});
afterEach(() => {
  delete window.__korvane;
  delete (window as { __pwned?: number }).__pwned;
  vi.restoreAllMocks();
});

describe("activity", () => {
  it("shows 20 rows, then 40, then all 45; Temizle empties the log", async () => {
    await mount(Array.from({ length: 45 }, (_, i) => entry(i)));
    const rows = () => document.querySelectorAll("[data-slot=activity-entry]").length;
    expect(rows()).toBe(20);
    fireEvent.click(button("Daha fazla göster"));
    expect(rows()).toBe(40);
    fireEvent.click(button("Daha fazla göster"));
    expect(rows()).toBe(45);
    expect(screen.queryByRole("button", { name: "Daha fazla göster" })).toBeNull();
    fireEvent.click(button("Temizle"));
    expect(rows()).toBe(0);
    expect(screen.getByText("Henüz çağrı yok")).toBeTruthy();
    expect(localStorage.getItem(MCP_ACTIVITY_KEY)).toBe("[]");
  });

  it("folds a long input to 12 lines and a line … until Tümünü göster", async () => {
    const input = Array.from({ length: 13 }, (_, i) => `satır ${i + 1}`).join("\n");
    await mount([entry(1, { input })]);
    const pre = () => document.querySelector("[data-slot=activity-input]")!.textContent;
    expect(pre()).toBe(`${input.split("\n").slice(0, 12).join("\n")}\n…`);
    fireEvent.click(button("Tümünü göster"));
    expect(pre()).toBe(input);
    fireEvent.click(button("Daha az göster"));
    expect(pre()).toMatch(/…$/u);
  });

  it("shows the title, the tool, the time with its machine-readable value, company · summary and a failed result", async () => {
    await mount([entry(1, { company: "Acme", ok: false, result: "GİB’e bağlanılamadı" })]);
    const row = document.querySelector<HTMLElement>("[data-slot=activity-entry]")!;
    expect(within(row).getByText("Faturaları listele")).toBeTruthy();
    expect(row.querySelector("time")!.getAttribute("datetime")).toBe("2026-12-26T10:00:00.000Z");
    expect(within(row).getByText("Acme · özet 1")).toBeTruthy();
    expect(within(row).getByText("GİB’e bağlanılamadı").getAttribute("data-slot")).toBe("activity-result");
  });
});

describe("agent-supplied text", () => {
  it("renders names, inputs, results and client names as text and runs no handler", async () => {
    native.status.mockResolvedValueOnce({
      running: true,
      bridgePath: "/opt/k/korvane-mcp",
      bridgeFound: true,
      clients: [{ name: HOSTILE, version: `1 ${HOSTILE}`, lastSeen: 0 }],
    });
    native.agents.mockResolvedValueOnce([agent("cursor", "Cursor", { error: HOSTILE })]);
    company.name = HOSTILE;
    await mount([entry(1, { input: `{\n  "name": "${HOSTILE}"\n}`, summary: HOSTILE, result: HOSTILE, company: HOSTILE, tool: HOSTILE })]);
    company.name = "Deneme Ltd.";
    expect(document.querySelector("img")).toBeNull();
    expect(document.body.textContent).toContain(`${HOSTILE} · ${HOSTILE}`);
    expect(document.querySelector("[data-slot=activity-input]")!.textContent).toContain(HOSTILE);
    expect(screen.getAllByText(HOSTILE).length).toBeGreaterThanOrEqual(4);
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect((window as { __pwned?: number }).__pwned).toBeUndefined();
  });
});

describe("agent set-up", () => {
  it("with the bridge on a disk image warns and disables adding and copying, but not Kaldır", async () => {
    native.status.mockResolvedValue({ running: true, bridgePath: "/Volumes/Korvane/korvane-mcp", bridgeFound: true, clients: [] });
    native.agents.mockResolvedValueOnce([agent("cursor", "Cursor"), agent("zed", "Zed", { ourServerInstalled: true })]);
    await mount();
    expect(screen.getByText("Korvane disk görüntüsünden çalışıyor. Önce Uygulamalar klasörüne taşı, sonra ekle.")).toBeTruthy();
    for (const name of ["Ekle", "Tümünü ekle", "Kopyala", "Komutu kopyala"]) expect(button(name).disabled).toBe(true);
    expect(button("Kaldır").disabled).toBe(false);
    fireEvent.click(button("Kaldır"));
    await flush();
    expect(native.remove).toHaveBeenCalledWith(["zed"]);
    expect(toast.success).toHaveBeenCalledWith("Korvane kaldırıldı", { description: "Zed yeniden açılınca Korvane’yi görmez." });
  });

  it("Tümünü ekle adds to the installed agents that lack the entry and refetches the list", async () => {
    native.agents.mockResolvedValueOnce([
      agent("zed", "Zed"),
      agent("cursor", "Cursor", { ourServerInstalled: true }),
      agent("codex", "Codex"),
      agent("goose", "goose", { installed: false }),
    ]);
    native.add.mockResolvedValueOnce([
      { id: "codex", success: false, path: "", changed: false, error: "Ayar dosyası bozuk." },
      { id: "zed", success: true, path: "", changed: true, error: null },
    ]);
    await mount();
    expect(screen.getByText("3 uygulama bulundu")).toBeTruthy();
    expect(screen.getByText("1 uygulama")).toBeTruthy();
    expect(within(rowOf("Zed")).getByText("~/.zed/mcp.json")).toBeTruthy();
    const calls = native.agents.mock.calls.length;
    fireEvent.click(button("Tümünü ekle"));
    await flush();
    expect(native.add).toHaveBeenCalledWith(["codex", "zed"]);
    expect(toast.error).toHaveBeenCalledWith("Codex: Ayar dosyası bozuk.");
    expect(toast.success).toHaveBeenCalledWith("Korvane eklendi", {
      description: "Zed yeniden açılınca Korvane’yi görür. Eski ayarların yedeği dosyanın yanında, .korvane.bak uzantısıyla.",
    });
    expect(native.agents.mock.calls.length).toBe(calls + 1);
  });

  it("a failed command call gives an error toast and frees the buttons", async () => {
    native.agents.mockResolvedValue([agent("cursor", "Cursor")]);
    native.add.mockRejectedValueOnce("Korvane’nin MCP köprüsü bulunamadı. Korvane’yi yeniden kur.");
    await mount();
    fireEvent.click(button("Ekle"));
    await flush();
    expect(toast.error).toHaveBeenCalledWith("Korvane’nin MCP köprüsü bulunamadı. Korvane’yi yeniden kur.");
    expect(button("Ekle").disabled).toBe(false);
  });

  it("copies the snippet, and says so when the clipboard refuses", async () => {
    const writeText = vi.fn(async (_text: string) => {});
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    await mount();
    fireEvent.click(button("Komutu kopyala"));
    await flush();
    expect(writeText).toHaveBeenLastCalledWith("claude mcp add --scope user korvane -- '/opt/k/korvane-mcp'");
    expect(toast.success).toHaveBeenCalledWith("Komut kopyalandı. Terminalde çalıştır.");
    writeText.mockRejectedValueOnce(new Error("denied"));
    fireEvent.click(button("Kopyala"));
    await flush();
    expect(toast.error).toHaveBeenCalledWith("Panoya kopyalanamadı. Tekrar dene.");
  });

  it("outside the application asks nothing, disables the MCP switch and warns", async () => {
    delete window.__korvane;
    native.status.mockClear();
    native.agents.mockClear();
    await mount();
    expect(native.status).not.toHaveBeenCalled();
    expect(native.agents).not.toHaveBeenCalled();
    expect(screen.getByText("Kurulum yalnızca Korvane uygulamasında çalışır.")).toBeTruthy();
    expect(screen.getByRole("switch", { name: "MCP sunucusu" }).hasAttribute("data-disabled")).toBe(true);
    expect(screen.getByRole("switch", { name: "Ajanlar onaylayabilir ve silebilir" }).hasAttribute("data-disabled")).toBe(false);
    fireEvent.click(screen.getByRole("switch", { name: "Ajanlar onaylayabilir ve silebilir" }));
    expect(JSON.parse(localStorage.getItem("korvane-mcp")!).allowActions).toBe(true);
    expect(screen.getAllByText("İzin verildi").length).toBe(7);
  });
});
