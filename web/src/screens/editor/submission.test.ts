import { beforeEach, describe, expect, it, vi } from "vitest";
import { createBlankInvoiceForm, newEntity, type Entity, type InvoiceForm } from "../../records/index.ts";
import type { PortalSession } from "../../portal/client.ts";
import type { EditorStore } from "./ports.ts";
import {
  beginSubmission,
  createAndFindDraft,
  currentOutcome,
  editorSessionState,
  endSubmission,
  resetEditorSessionForTests,
  submitInvoice,
  type SubmissionDeps,
} from "./submission.ts";

const toasts = vi.hoisted(() => [] as string[]);
vi.mock("@korvane/ui", async (original) => {
  const record = (title: string) => void toasts.push(title);
  return { ...(await original<object>()), toast: Object.assign(record, { success: record, warning: record }) };
});

let counter = 0;
const ids = () => `id-${++counter}`;
const session = { token: "t" } as unknown as PortalSession;

function filledForm(): InvoiceForm {
  const form = createBlankInvoiceForm(ids);
  form.recipient = { ...form.recipient, taxIDOrTRID: "1234567890", title: "Örnek A.Ş.", fullAddress: "Moda Cd. 1" };
  form.items = [{ ...form.items[0]!, name: "Danışmanlık", unitPrice: 1000 }];
  form.advancedFields = { ...form.advancedFields, dueDate: "09/02/2026" };
  return form;
}

function fakeStore(entities: Entity[], active: string, storageFull = false) {
  const store = {
    entities,
    activeEntityId: active,
    newId: ids,
    updateEntity: (id: string, updater: (entity: Entity) => Entity) => {
      store.entities = store.entities.map((entity) => (entity.id === id ? updater(entity) : entity));
      return storageFull ? { error: new DOMException("full", "QuotaExceededError"), entities: store.entities } : null;
    },
  };
  return store;
}

function deps(over: Partial<SubmissionDeps>, store: ReturnType<typeof fakeStore>) {
  const dueDates = new Map<string, string>();
  const forgotten: string[] = [];
  const base: SubmissionDeps = {
    account: { key: "user-a", credentials: async () => ({ username: "user-a", password: "p" }) },
    entityId: "a",
    runner: { run: (_account, work) => work(session) },
    client: {
      createDraftInvoice: vi.fn(async () => ({ uuid: "ettn-1", date: "10/01/2026", response: {} })),
      getDrafts: vi.fn(async () => [{ ettn: "ettn-1", belgeNumarasi: "GIB2026000000001" }]),
    },
    signing: undefined,
    fetchHtml: async () => "<html></html>",
    getStore: () => store as unknown as EditorStore,
    postCreate: {
      invalidateQueries: () => {},
      setInvoiceDateRange: () => {},
      setInvoiceDueDate: (ettn, date) => dueDates.set(ettn, date),
      forgetWeek: (_code, date) => forgotten.push(date),
      now: () => new Date(2026, 0, 10, 12),
    },
    now: () => new Date(2026, 0, 10, 12),
  };
  return { deps: { ...base, ...over }, dueDates, forgotten };
}

beforeEach(() => resetEditorSessionForTests());

describe("a created draft is never orphaned", () => {
  it("leaving the editor during create-and-sign still saves the customer, the services and the due date", async () => {
    const store = fakeStore([{ ...newEntity(0, ids), id: "a" }], "a");
    const signing = {
      // The editor went away before the SMS request finished: the hook gives nothing back.
      sign: async <T,>(prepare: (s: PortalSession) => Promise<{ ettns: string[] | undefined; value: T }>) => {
        await prepare(session);
        return undefined;
      },
    };
    const { deps: d, dueDates, forgotten } = deps({ signing }, store);
    const outcome = await submitInvoice(d, { sign: true, values: filledForm(), pdfLanguage: "tr" });
    expect(outcome?.draft).toMatchObject({ uuid: "ettn-1", number: "GIB2026000000001", signed: false });
    expect(dueDates.get("ettn-1")).toBe("09/02/2026");
    expect(forgotten).toEqual(["10/01/2026"]);
    const entity = store.entities[0]!;
    expect(entity.savedRecipients.map((customer) => customer.title)).toEqual(["Örnek A.Ş."]);
    expect(entity.savedItems.map((service) => service.name)).toEqual(["Danışmanlık"]);
  });

  it("a lease aborted before anything was created ends with no outcome and no records", async () => {
    const store = fakeStore([{ ...newEntity(0, ids), id: "a" }], "a");
    const signing = { sign: async () => undefined };
    const { deps: d, dueDates } = deps({ signing }, store);
    expect(await submitInvoice(d, { sign: true, values: filledForm(), pdfLanguage: "tr" })).toBeUndefined();
    expect(dueDates.size).toBe(0);
    expect(store.entities[0]!.savedRecipients).toEqual([]);
  });

  it("the records go to the company of the submission even after a switch", async () => {
    const store = fakeStore([{ ...newEntity(0, ids), id: "a" }, { ...newEntity(1, ids), id: "b" }], "a");
    const runner = {
      run: async <T,>(_account: unknown, work: (s: PortalSession) => Promise<T>) => {
        store.activeEntityId = "b";
        return work(session);
      },
    };
    const { deps: d } = deps({ runner: runner as SubmissionDeps["runner"] }, store);
    await submitInvoice(d, { sign: false, values: filledForm(), pdfLanguage: "tr" });
    expect(store.entities.find((entity) => entity.id === "a")!.savedRecipients).toHaveLength(1);
    expect(store.entities.find((entity) => entity.id === "b")!.savedRecipients).toHaveLength(0);
  });
});

describe("the customer learned from the invoice", () => {
  it("an invoice to a customer abroad of a saved name but another country adds it, the saved one unchanged", async () => {
    const almanya = {
      id: "de",
      taxIDOrTRID: "2222222222",
      taxOffice: "",
      title: "Acme GmbH",
      name: "",
      surname: "",
      fullAddress: "Berlin",
      country: "Almanya",
      city: "Berlin",
      district: "",
    };
    const store = fakeStore([{ ...newEntity(0, ids), id: "a", savedRecipients: [almanya] }], "a");
    const values = filledForm();
    values.recipient = { ...values.recipient, ...almanya, id: "r", country: "Fransa", city: "Paris", fullAddress: "Paris" };
    const { deps: d } = deps({}, store);
    await submitInvoice(d, { sign: false, values, pdfLanguage: "en" });
    const saved = store.entities[0]!.savedRecipients;
    expect(saved[0]).toBe(almanya);
    expect(saved.map((customer) => [customer.country, customer.city])).toEqual([
      ["Almanya", "Berlin"],
      ["Fransa", "Paris"],
    ]);
  });
});

describe("the saved-customer notice", () => {
  it.each([
    ["is shown when the new customer was stored", false, true],
    ["is left to the lasting storage error when it lives in memory only", true, false],
  ])("%s", async (_name, storageFull, shown) => {
    toasts.length = 0;
    const store = fakeStore([{ ...newEntity(0, ids), id: "a" }], "a", storageFull);
    const { deps: d } = deps({}, store);
    await submitInvoice(d, { sign: false, values: filledForm(), pdfLanguage: "tr" });
    expect(store.entities[0]!.savedRecipients).toHaveLength(1);
    expect(toasts.includes("Müşteri kaydedildi")).toBe(shown);
  });
});

describe("the post-create steps do not wait for the signing", () => {
  it("a signing that never answers still leaves the customer and the due date saved", async () => {
    const store = fakeStore([{ ...newEntity(0, ids), id: "a" }], "a");
    const signing = {
      // The SMS request hangs: the signing never resolves.
      sign: <T,>(prepare: (s: PortalSession) => Promise<{ ettns: string[] | undefined; value: T }>) =>
        prepare(session).then(() => new Promise<never>(() => {})),
    };
    const { deps: d, dueDates } = deps({ signing }, store);
    void submitInvoice(d, { sign: true, values: filledForm(), pdfLanguage: "tr" });
    await vi.waitFor(() => expect(dueDates.get("ettn-1")).toBe("09/02/2026"));
    expect(store.entities[0]!.savedRecipients.map((customer) => customer.title)).toEqual(["Örnek A.Ş."]);
  });

  it("a signed draft has the list read again after the signing", async () => {
    const store = fakeStore([{ ...newEntity(0, ids), id: "a" }], "a");
    const signing = {
      sign: async <T,>(prepare: (s: PortalSession) => Promise<{ ettns: string[] | undefined; value: T }>) => ({
        signed: true,
        value: (await prepare(session)).value,
      }),
    };
    const { deps: d, forgotten } = deps({ signing }, store);
    const outcome = await submitInvoice(d, { sign: true, values: filledForm(), pdfLanguage: "tr" });
    expect(outcome?.draft.signed).toBe(true);
    expect(forgotten).toEqual(["10/01/2026", "10/01/2026"]);
  });
});

describe("finding the created draft", () => {
  it.each([
    { name: "number from that day's drafts", uuid: "e1", rows: async () => [{ ettn: "e1", belgeNumarasi: "N1" }], want: { uuid: "e1", number: "N1" } },
    { name: "a failed listing leaves the number out", uuid: "e1", rows: async () => Promise.reject(new Error("x")), want: { uuid: "e1" } },
    { name: "an ETTN not listed", uuid: "e1", rows: async () => [{ ettn: "other", belgeNumarasi: "N1" }], want: { uuid: "e1" } },
    { name: "no ETTN from the portal", uuid: "", rows: async () => [], want: { uuid: "" } },
  ])("$name", async ({ uuid, rows, want }) => {
    const client = { createDraftInvoice: async () => ({ uuid, date: "10/01/2026", response: {} }), getDrafts: vi.fn(rows) };
    const draft = await createAndFindDraft(client, session, filledForm(), new Date(2026, 0, 10));
    expect(draft).toEqual({ date: "10/01/2026", ...want });
    if (uuid === "") expect(client.getDrafts).not.toHaveBeenCalled();
  });
});

describe("one submission per press", () => {
  it("a second press while one runs is refused until it ends", () => {
    expect(beginSubmission(false)).toBe(true);
    expect(beginSubmission(false)).toBe(false);
    expect(beginSubmission(true)).toBe(false);
    endSubmission();
    expect(beginSubmission(true)).toBe(true);
  });
});

describe("the created outcome stays with its form", () => {
  it("is current for the same form or a changed PDF language, not after another edit", async () => {
    const store = fakeStore([{ ...newEntity(0, ids), id: "a" }], "a");
    const values = filledForm();
    const { deps: d } = deps({}, store);
    await submitInvoice(d, { sign: false, values, pdfLanguage: "tr" });
    const kept = editorSessionState().outcome;
    expect(currentOutcome(kept, structuredClone(values))).toBe(kept);
    expect(currentOutcome(kept, { ...values, recipient: { ...values.recipient, pdfLanguage: "en" } })).toBe(kept);
    expect(currentOutcome(kept, { ...values, note: "başka" })).toBeUndefined();
  });
});
