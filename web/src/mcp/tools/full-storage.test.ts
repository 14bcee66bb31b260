import { describe, expect, it, vi } from "vitest";
import { BLANK_COMPANY_INFO, createBlankInvoiceForm, type Entity } from "../../records";
import { runPostCreateSteps } from "../../post-create";
import { createSecretVault, createStoreState, loadEntities } from "../../store";
import { storageWith } from "../../store/fakes.test-support";
import { createMcpToolContext, type McpContextDeps } from "../context";
import { runMcpTool } from "../mcp-tools";
import { createToolState } from "../state";
import { bodyOf } from "./fake-company.test-support";

const signal = new AbortController().signal;
const logo = (size: number) => "data:image/png;base64," + "A".repeat(size);
const ROOM_TEXT =
  "Kaydedilmedi: Korvane’ye ayrılan yer doldu. Yerin çoğunu şu şirketlerin logoları tutuyor: Ana şirket, Şirket 2; bir logoyu Ayarlar’dan kaldırmak yer açar.";

function company(id: string, name: string, logoSize: number): Entity {
  return {
    id,
    name,
    creds: { username: "" },
    companyInfo: { ...BLANK_COMPANY_INFO, logo: logo(logoSize) },
    savedRecipients: [],
    savedItems: [],
  };
}

// The real store over a local storage that holds `limit` characters, and the agents' tools on it.
function setup(limit: number) {
  vi.spyOn(console, "error").mockImplementation(() => {});
  const entities = [company("a", "Ana şirket", 3000), company("b", "Şirket 2", 3000)];
  const storage = storageWith({ "fatura-entities": entities }, limit);
  const vault = createSecretVault({
    backend: { read: async () => '{"v":1,"gibPasswords":{}}', write: async () => {} },
    migrate: async () => ({ data: { v: 1, gibPasswords: {} }, cleanup: async () => {} }),
  });
  let n = 0;
  const state = createStoreState({
    startup: { migrationWarning: null, passwordSaved: {}, entities },
    vault,
    storage,
    makeId: () => `id-${++n}`,
  });
  const notices = Object.assign(vi.fn(), { success: vi.fn(), dismiss: vi.fn() });
  const deps = {
    notices,
    runPostCreateSteps,
    setInvoiceDueDate: () => {},
    queryClient: { invalidateQueries: async () => {} },
    liveStore: () => state.getApi(),
  } as unknown as McpContextDeps;
  const tools = createToolState();
  const context = () =>
    createMcpToolContext(deps, { store: state.getApi(), state: tools, companyId: "a", actionsAllowed: () => true });
  const run = async (name: string, args: unknown) => bodyOf((await runMcpTool(context(), name, args, signal)).result);
  return { state, storage, context, run };
}

describe("tools on a full local storage", () => {
  it("refuse every change they cannot store, change nothing, and a restart finds every record they reported saved", async () => {
    const { state, storage, run } = setup(7400);
    const saved = await run("create_customer", { title: "Sığan A.Ş.", taxIDOrTRID: "1234567808" });
    expect(saved.message).toBe("Müşteri kaydedildi.");

    const refused = [
      // Each text within its bound; together they do not fit.
      [
        "create_customer",
        { title: "Sığmayan Uzun Adlı Müşteri Limited Şirketi", taxIDOrTRID: "1234567816", fullAddress: "x".repeat(450), district: "x".repeat(450) },
      ],
      ["update_customer", { id: saved.customer.id, fullAddress: "y".repeat(450), district: "y".repeat(450) }],
      ["create_service", { name: "z".repeat(500), unitPrice: 100 }],
      ["update_company_details", { address: "w".repeat(450), bankAddress: "w".repeat(450) }],
    ] as const;
    for (const [tool, args] of refused) {
      const before = state.getApi().entities;
      expect((await run(tool, args)).error, tool).toMatchObject({ code: "not-saved", message: ROOM_TEXT });
      expect(state.getApi().entities, tool).toBe(before);
    }
    expect(state.getApi().storageError).toBeNull();

    const restarted = loadEntities(storage);
    expect(restarted[0]!.savedRecipients.map((c) => c.title)).toEqual(["Sığan A.Ş."]);
    expect(restarted).toEqual(state.getApi().entities);
  });

  it("a created draft whose records cannot be stored keeps them in memory and the answer says they go at quit", async () => {
    const { state, storage, context } = setup(6700);
    const form = createBlankInvoiceForm(() => "f");
    form.recipient = { ...form.recipient, taxIDOrTRID: "1234567808", title: "Taslak Müşterisi", fullAddress: "v".repeat(300) };
    form.items = [{ ...form.items[0]!, name: "Danışmanlık", unitPrice: 100 }];
    await expect(context().onDraftCreated({ date: "15/01/2026", uuid: "" }, form)).rejects.toThrow(
      "Korvane’ye ayrılan yer doldu; kayıtlı müşteri ve hizmetler yalnızca Korvane açıkken duruyor, Korvane’den çıkınca kaybolur",
    );
    expect(state.getApi().entities[0]!.savedRecipients.map((c) => c.title)).toEqual(["Taslak Müşterisi"]);
    expect(state.getApi().storageError).toMatch(/^Şirket bilgileri bu bilgisayara kaydedilemedi: Korvane’ye ayrılan yer doldu\./);
    expect(loadEntities(storage)[0]!.savedRecipients).toEqual([]);
  });
});
