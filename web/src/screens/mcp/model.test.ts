import { describe, expect, it } from "vitest";
import { bridgePathProblem, claudeAddCommand, manualConfigJson } from "../../mcp/snippets";
import {
  agentToasts,
  bridgeState,
  displayConfigPath,
  groupAgents,
  inputPreview,
  readStatus,
  setupWarning,
  type AgentResult,
  type AgentStatus,
} from "./model";

const agent = (id: string, name: string, installed = true): AgentStatus => ({
  id,
  name,
  installed,
  configPath: `/home/u/.${id}/mcp.json`,
  ourServerInstalled: false,
  error: null,
});
const result = (id: string, over: Partial<AgentResult> = {}): AgentResult => ({
  id,
  success: true,
  path: "",
  changed: true,
  error: null,
  ...over,
});

describe("snippets", () => {
  it("writes the JSON entry indented by two spaces", () => {
    expect(manualConfigJson("/opt/Korvane/korvane-mcp")).toBe(
      '{\n  "mcpServers": {\n    "korvane": {\n      "args": [],\n      "command": "/opt/Korvane/korvane-mcp"\n    }\n  }\n}',
    );
    expect(JSON.parse(manualConfigJson('/a "b"\\c')).mcpServers.korvane.command).toBe('/a "b"\\c');
  });

  it.each([
    ["/opt/Korvane/korvane-mcp", "claude mcp add --scope user korvane -- '/opt/Korvane/korvane-mcp'"],
    ["/home/o'neil/Korvane/korvane-mcp", "claude mcp add --scope user korvane -- '/home/o'\\''neil/Korvane/korvane-mcp'"],
    ["/x/$(rm -rf ~)/`id`/korvane-mcp", "claude mcp add --scope user korvane -- '/x/$(rm -rf ~)/`id`/korvane-mcp'"],
  ])("quotes %s for the shell", (path, command) => {
    expect(claudeAddCommand(path)).toBe(command);
  });

  it.each([
    ["/private/var/folders/x/AppTranslocation/y/Korvane.app/Contents/MacOS/korvane-mcp", "translocated"],
    ["/Volumes/Korvane/Korvane.app/Contents/MacOS/korvane-mcp", "volume"],
    ["/opt/Volumes/korvane-mcp", undefined],
  ])("names the problem of %s", (path, problem) => {
    expect(bridgePathProblem(path)).toBe(problem);
  });
});

describe("bridge state and set-up warning", () => {
  const status = (bridgePath: string, bridgeFound = true) => readStatus({ running: true, bridgePath, bridgeFound, clients: [] });

  it.each([
    [true, status("/opt/k/korvane-mcp"), true, undefined],
    [false, status("/opt/k/korvane-mcp"), true, "Kurulum yalnızca Korvane uygulamasında çalışır."],
    [true, status("/opt/k/korvane-mcp", false), false, "Korvane’nin MCP köprüsü bulunamadı. Korvane’yi yeniden kur."],
    [true, status("/Volumes/K/korvane-mcp"), false, "Korvane disk görüntüsünden çalışıyor. Önce Uygulamalar klasörüne taşı, sonra ekle."],
    [true, status("/x/AppTranslocation/k"), false, "Korvane İndirilenler’den çalışıyor. Önce Uygulamalar klasörüne taşı, sonra ekle."],
    [true, undefined, false, undefined],
  ])("in app %s, status %o: can add %s, warning %s", (inApp, s, canAdd, warning) => {
    const bridge = bridgeState(s);
    expect(bridge.canAdd).toBe(canAdd);
    expect(setupWarning(inApp, s, bridge)).toBe(warning);
  });

  it("reads a malformed status as no bridge and no clients", () => {
    expect(readStatus(null)).toEqual({ bridgePath: "", bridgeFound: false, home: "", clients: [] });
    expect(readStatus({ bridgeFound: true, clients: [null, { name: 3 }] }).clients).toEqual([{ name: "", version: "", lastSeen: 0 }]);
  });
});

describe("agents", () => {
  it("groups by installation and sorts by name in Turkish order, ignoring case and accents", () => {
    const { installed, missing } = groupAgents([
      agent("z", "Zed"),
      agent("c", "cursor"),
      agent("cc", "Çatal"),
      agent("g", "goose", false),
      agent("a", "Amp", false),
    ]);
    expect(installed.map((a) => a.name)).toEqual(["cursor", "Çatal", "Zed"]);
    expect(missing.map((a) => a.name)).toEqual(["Amp", "goose"]);
  });

  it.each([
    ["/home/ayse/.cursor/mcp.json", "/home/ayse", "~/.cursor/mcp.json"],
    ["/root/.config/zed/settings.json", "/root", "~/.config/zed/settings.json"],
    ["/var/lib/ayse/.cursor/mcp.json", "/var/lib/ayse/", "~/.cursor/mcp.json"],
    ["/home/ayse", "/home/ayse", "~"],
    ["/home/mehmet/.cursor/mcp.json", "/home/ayse", "/home/mehmet/.cursor/mcp.json"],
    ["/home/ayseler/.cursor/mcp.json", "/home/ayse", "/home/ayseler/.cursor/mcp.json"],
    ["/Users/ayse/.cursor/mcp.json", "/home/ayse", "/Users/ayse/.cursor/mcp.json"],
    ["/home/ayse/.cursor/mcp.json", "", "/home/ayse/.cursor/mcp.json"],
  ])("shows %s under the home %s as %s", (path, home, shown) => {
    expect(displayConfigPath(path, home)).toBe(shown);
  });

  const agents = [agent("cursor", "Cursor"), agent("zed", "Zed")];
  it.each([
    {
      what: "adding to two where one fails names only the other",
      action: "add" as const,
      results: [result("cursor", { success: false, changed: false, error: "Ayar dosyası yazılamadı." }), result("zed")],
      toasts: [
        { kind: "error", message: "Cursor: Ayar dosyası yazılamadı." },
        {
          kind: "success",
          message: "Korvane eklendi",
          description: "Zed yeniden açılınca Korvane’yi görür. Eski ayarların yedeği dosyanın yanında, .korvane.bak uzantısıyla.",
        },
      ],
    },
    {
      what: "an entry already there",
      action: "add" as const,
      results: [result("cursor", { changed: false })],
      toasts: [{ kind: "success", message: "Zaten ekli" }],
    },
    {
      what: "removing from two",
      action: "remove" as const,
      results: [result("cursor"), result("zed")],
      toasts: [{ kind: "success", message: "Korvane kaldırıldı", description: "Cursor, Zed yeniden açılınca Korvane’yi görmez." }],
    },
    {
      what: "nothing to remove",
      action: "remove" as const,
      results: [result("zed", { changed: false })],
      toasts: [{ kind: "success", message: "Zaten kaldırılmış" }],
    },
    {
      what: "a failure without a text, for an id outside the list",
      action: "add" as const,
      results: [result("nope", { success: false, changed: true })],
      toasts: [{ kind: "error", message: "nope: Ayar dosyası değişmedi." }],
    },
  ])("toasts: $what", ({ action, results, toasts }) => {
    expect(agentToasts(action, results, agents)).toEqual(toasts);
  });
});

describe("input preview", () => {
  const lines = (n: number) => Array.from({ length: n }, (_, i) => `line ${i + 1}`).join("\n");
  it("folds an input of 13 lines to 12 and a line …, until expanded", () => {
    expect(inputPreview(lines(13), false)).toBe(`${lines(12)}\n…`);
    expect(inputPreview(lines(13), true)).toBe(lines(13));
    expect(inputPreview(lines(12), false)).toBe(lines(12));
  });
});
