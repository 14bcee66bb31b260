import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { createMemoryHistory, createRootRoute, createRouter, RouterProvider } from "@tanstack/react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BLANK_COMPANY_INFO, createBlankInvoiceForm, type InvoiceForm } from "../../records/index.ts";
import { getStore, StoreStateProvider, useStore } from "../../store/index.ts";
import { createSecretVault } from "../../store/secret-vault.ts";
import { LimitedStorage } from "../../store/fakes.test-support.ts";
import { storeForm } from "./clear-form.tsx";
import { InvoiceEditor } from "./invoice-editor.tsx";
import { provideEditorServices } from "./ports.ts";
import { resetEditorSessionForTests } from "./submission.ts";

const portal = vi.hoisted(() => ({
  created: [] as unknown[],
  release: undefined as undefined | (() => void),
}));

vi.mock("../../portal/framework-client.ts", async (importOriginal) => {
  const original = await importOriginal<typeof import("../../portal/framework-client.ts")>();
  return {
    ...original,
    portalClient: {
      ...original.portalClient,
      createDraftInvoice: async (_session: unknown, draft: unknown) => {
        portal.created.push(draft);
        await new Promise<void>((resolve) => (portal.release = resolve));
        return { uuid: "ettn-1", date: "10/01/2026", response: {} };
      },
      getDrafts: async () => [{ ettn: "ettn-1", belgeNumarasi: "GIB2026000000001" }],
      getInvoiceHTML: async () => "<html><body>fatura</body></html>",
    },
  };
});

vi.mock("../../portal/runner.ts", async (importOriginal) => {
  const original = await importOriginal<typeof import("../../portal/runner.ts")>();
  const session = { token: "t", cookies: [], baseUrl: "" };
  const runner = { ...original.GibRunner, run: (_account: unknown, work: (s: typeof session) => Promise<unknown>) => work(session) };
  return { ...original, GibRunner: runner };
});

const vault = createSecretVault({
  backend: { read: async () => null, write: async () => {} },
  migrate: async () => ({ data: { v: 1, gibPasswords: { a: "secret" } }, cleanup: async () => {} }),
});

const startup = {
  migrationWarning: null,
  passwordSaved: { a: true },
  entities: [
    {
      id: "a",
      name: "Ana şirket",
      creds: { username: "11111111" },
      companyInfo: { ...BLANK_COMPANY_INFO },
      savedRecipients: [],
      savedItems: [],
    },
  ],
};

function validForm(): InvoiceForm {
  let n = 0;
  const form = createBlankInvoiceForm(() => `id-${++n}`);
  form.recipient = { ...form.recipient, taxIDOrTRID: "1234567890", title: "Örnek A.Ş.", taxOffice: "Kadıköy", fullAddress: "Moda Cd. 1" };
  form.items = [{ ...form.items[0]!, name: "Danışmanlık", unitPrice: 1000 }];
  return form;
}

function Editor() {
  const store = useStore();
  return <InvoiceEditor key={store.invoiceFormRevision} initial={storeForm(store)} />;
}

async function renderEditor(form?: InvoiceForm) {
  const rootRoute = createRootRoute({ component: Editor });
  const router = createRouter({ routeTree: rootRoute, history: createMemoryHistory({ initialEntries: ["/"] }) });
  const queryClient = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <StoreStateProvider startup={startup} vault={vault} storage={new LimitedStorage()}>
      <QueryClientProvider client={queryClient}>
        <RouterProvider router={router} />
      </QueryClientProvider>
    </StoreStateProvider>,
  );
  await waitFor(() => expect(getStore()).toBeDefined());
  if (form) act(() => getStore().restoreInvoiceDraft(form, null));
  await screen.findByRole("button", { name: /Taslak oluştur/u });
}

beforeEach(() => {
  portal.created = [];
  portal.release = undefined;
  resetEditorSessionForTests();
  provideEditorServices({
    useRequireCredentials: () => () => true,
    useSMSSigning: () => ({ dialog: null, sending: false, sign: async () => undefined }),
    downloadInvoicePdf: async () => {},
  });
});

afterEach(() => vi.restoreAllMocks());

describe("the editor", () => {
  it("mirrors what is typed into the store", async () => {
    await renderEditor();
    fireEvent.change(screen.getByLabelText("Ad"), { target: { value: "Ayşe" } });
    expect(getStore().recipient.name).toBe("Ayşe");
  });

  it("a double click sends one draft, and the created invoice is not offered again", async () => {
    await renderEditor(validForm());
    const button = screen.getByRole("button", { name: /Taslak oluştur/u });
    fireEvent.click(button);
    fireEvent.click(button);
    await waitFor(() => expect(portal.release).toBeDefined());
    fireEvent.click(button);
    await act(async () => portal.release!());
    await screen.findByText("GIB2026000000001", { exact: false });
    expect(portal.created).toHaveLength(1);
    expect(screen.queryByRole("button", { name: /Taslak oluştur/u })).toBeNull();
    expect(getStore().savedRecipients.map((customer) => customer.title)).toEqual(["Örnek A.Ş."]);
  });

  it("a held Ctrl+Enter sends one draft", async () => {
    await renderEditor(validForm());
    const target = screen.getByLabelText("Ad");
    fireEvent.keyDown(target, { key: "Enter", ctrlKey: true });
    fireEvent.keyDown(target, { key: "Enter", ctrlKey: true, repeat: true });
    fireEvent.keyDown(target, { key: "Enter", ctrlKey: true, repeat: true });
    await waitFor(() => expect(portal.release).toBeDefined());
    fireEvent.keyDown(target, { key: "Enter", ctrlKey: true });
    await act(async () => portal.release!());
    await screen.findByText("GIB2026000000001", { exact: false });
    expect(portal.created).toHaveLength(1);
  });

  it("an exemption invoice zeroes the VAT, writes its sentence, and gives the rates back afterwards", async () => {
    const form = validForm();
    form.items = [form.items[0]!, { ...form.items[0]!, id: "second", name: "Eğitim", VATRate: 10 }];
    await renderEditor(form);
    fireEvent.click(screen.getByRole("radio", { name: /İstisna/u }));
    await waitFor(() => expect(getStore().items.map((item) => item.VATRate)).toEqual([0, 0]));
    expect(getStore().invoiceSettings.istisnaCode).toBe("302");
    expect(getStore().note).toMatch(/^302 - 11\/1-a Hizmet ihracatı/u);
    fireEvent.click(screen.getByRole("radio", { name: /Satış/u }));
    await waitFor(() => expect(getStore().items.map((item) => item.VATRate)).toEqual([20, 10]));
    expect(screen.getByRole("button", { name: "Nottaki istisna cümlesini kaldır" })).toBeTruthy();
  });

  it("an invalid form sends nothing", async () => {
    await renderEditor();
    fireEvent.click(screen.getByRole("button", { name: /Taslak oluştur/u }));
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(portal.created).toHaveLength(0);
    expect(screen.getByRole("button", { name: /Taslak oluştur/u })).toBeTruthy();
  });
});
