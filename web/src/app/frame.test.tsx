// The frame as the user meets it: the real route table, the layout, the palette and the
// shortcuts, over a real store state in memory.
import { Toaster } from "@korvane/ui";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { RouterProvider, createMemoryHistory } from "@tanstack/react-router";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { newEntity, type Entity } from "../records";
import { STORAGE_WRITE_FAILED_TEXT, StoreStateProvider, createSecretVault, getStore } from "../store";
import { MissingScreen } from "./missing-screen";
import { createAppRouter } from "./router";

// The editor acts on its search (it loads the invoice, or asks for credentials and clears it): here only
// what the route hands it is looked at.
vi.mock("../screens/editor/index.tsx", () => ({ NewInvoicePage: () => <p>Yeni fatura</p> }));

afterEach(() => {
  cleanup();
  localStorage.clear();
  vi.restoreAllMocks();
});

function company(index: number, name: string, details = ""): Entity {
  const entity = newEntity(index, () => `id-${index}`);
  return { ...entity, name, companyInfo: { ...entity.companyInfo, name: details } };
}

const memoryVault = () =>
  createSecretVault({
    backend: { read: async () => null, write: async () => {} },
    migrate: async () => ({ data: { v: 1, gibPasswords: {} }, cleanup: async () => {} }),
  });

async function renderFrame(path: string, entities: Entity[] = [company(0, "Ana şirket")], storage: Storage = localStorage) {
  const history = createMemoryHistory({ initialEntries: [path] });
  const router = createAppRouter({ history });
  render(
    <QueryClientProvider client={new QueryClient()}>
      <Toaster />
      <StoreStateProvider
        startup={{ migrationWarning: null, passwordSaved: {}, entities }}
        vault={memoryVault()}
        storage={storage}
      >
        <RouterProvider router={router} />
      </StoreStateProvider>
    </QueryClientProvider>,
  );
  await screen.findByRole("main");
  return { router, history };
}

const pathname = (router: ReturnType<typeof createAppRouter>) => router.state.location.pathname;
const key = (k: string, init: KeyboardEventInit = {}) =>
  act(() => void document.dispatchEvent(new KeyboardEvent("keydown", { key: k, ctrlKey: true, bubbles: true, cancelable: true, ...init })));

describe("routes", () => {
  it.each([
    ["/", "/faturalar"],
    ["/bilinmeyen/yol", "/faturalar"],
    ["/musteriler?sekme=hizmetler", "/hizmetler"],
    ["/musteriler?sekme=baska", "/musteriler"],
    ["/mcp", "/mcp"],
  ])("%s ends on %s without adding a history entry", async (start, end) => {
    const { router, history } = await renderFrame(start);
    await waitFor(() => expect(pathname(router)).toBe(end));
    expect(history.length).toBe(1);
  });

  it.each([
    ["/yeni?kaynak=123", { kaynak: "123" }],
    ['/yeni?kaynak="abc"&musteri="m1"', { kaynak: "abc", musteri: "m1" }],
    ["/yeni?kaynak=%5B1%2C2%5D", {}],
  ])("%s gives the editor %j", async (start, search) => {
    const { router } = await renderFrame(start);
    await waitFor(() => expect(pathname(router)).toBe("/yeni"));
    expect(router.state.matches.at(-1)?.search).toEqual(search);
  });

  it("says plainly that a screen is not there yet", () => {
    // Every screen of this build has its module; a build without one shows this in its place.
    render(<MissingScreen title="MCP" />);
    expect(screen.getByText("Bu ekran henüz hazır değil")).toBeTruthy();
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("MCP");
  });
});

describe("sidebar", () => {
  it("marks the current section and shows the key that works here", async () => {
    await renderFrame("/faturalar/abc");
    const current = await screen.findByRole("link", { current: "page" });
    expect(current.textContent).toContain("Faturalar");
    expect(current.textContent).toContain("Ctrl+1");
    expect(screen.getByRole("button", { name: /Ara/ }).textContent).toContain("Ctrl+K");
    expect(document.body.textContent).not.toContain("⌘");
  });

  it("shows the company switcher only when there is more than one company", async () => {
    await renderFrame("/faturalar");
    expect(screen.queryByRole("button", { name: "Şirket değiştir" })).toBeNull();
    cleanup();
    await renderFrame("/faturalar", [company(0, "Ana şirket", "Ana Ltd."), company(1, "Şirket 2")]);
    const trigger = screen.getByRole("button", { name: "Şirket değiştir" });
    expect(trigger.textContent).toContain("Ana Ltd.");
    expect(trigger.textContent).toContain("Ana şirket");
    fireEvent.click(trigger);
    const menu = await screen.findByRole("menu");
    expect(within(menu).getByRole("menuitemradio", { name: /Şirket 2/ }).textContent).toContain("Firma bilgisi eklenmedi");
    fireEvent.click(within(menu).getByRole("menuitemradio", { name: /Şirket 2/ }));
    await waitFor(() => expect(getStore().activeEntityId).toBe("id-1"));
    await waitFor(() => expect(screen.queryByRole("menu")).toBeNull());
    fireEvent.click(screen.getByRole("button", { name: "Şirket değiştir" }));
    fireEvent.click(within(await screen.findByRole("menu")).getByRole("menuitem", { name: "Yeni şirket" }));
    await waitFor(() => expect(getStore().entities).toHaveLength(3));
    expect(getStore().activeEntity.name).toBe("Şirket 3");
  });

  it("a company switch closes an open invoice of the other company and resets the form", async () => {
    const { router } = await renderFrame("/faturalar/ettn-1", [company(0, "Ana şirket"), company(1, "İkinci")]);
    act(() => getStore().startBlankInvoice());
    expect(getStore().invoiceStarted).toBe(true);
    act(() => getStore().setActiveEntityId("id-1"));
    await waitFor(() => expect(pathname(router)).toBe("/faturalar"));
    expect(getStore().invoiceStarted).toBe(false);
  });

  it("shows a lasting error while the companies cannot be written to storage", async () => {
    let full = false;
    const items = new Map<string, string>();
    const storage: Storage = {
      get length() {
        return items.size;
      },
      key: (i) => [...items.keys()][i] ?? null,
      getItem: (k) => items.get(k) ?? null,
      setItem: (k, v) => {
        if (full) throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
        items.set(k, v);
      },
      removeItem: (k) => void items.delete(k),
      clear: () => items.clear(),
    };
    await renderFrame("/faturalar", undefined, storage);
    vi.spyOn(console, "error").mockImplementation(() => {});
    full = true;
    act(() => getStore().createEntity());
    // A full storage stays full until room is freed: the text says so and names what takes the room.
    const lasting = await screen.findByText(/Korvane’ye ayrılan yer doldu/);
    expect(lasting.textContent).toMatch(/Yerin çoğunu şu şirketlerin kayıtları tutuyor: (Ana şirket, Şirket 2|Şirket 2, Ana şirket)\./);
    expect(lasting.textContent).toContain("Korvane’den çıkınca kaybolur");
    expect(lasting.textContent).not.toContain(STORAGE_WRITE_FAILED_TEXT);
    full = false;
    act(() => getStore().renameEntity(getStore().activeEntityId, "Yeni ad"));
    await waitFor(() => expect(screen.queryByText(/Korvane’ye ayrılan yer doldu/)).toBeNull());
  });
});

describe("shortcuts and palette", () => {
  const palette = () => screen.queryByPlaceholderText("Ne yapmak istiyorsun?");

  it("Ctrl+K toggles the palette; Ctrl+Shift+N and the Meta key do nothing here", async () => {
    const { router } = await renderFrame("/faturalar");
    key("k");
    expect(await screen.findByPlaceholderText("Ne yapmak istiyorsun?")).toBeTruthy();
    // Names for assistive technology in Turkish, the toast region's key as the hints write it.
    expect(screen.getByRole("listbox", { name: "Öneriler" })).toBeTruthy();
    expect(screen.getByRole("region", { name: "Bildirimler, Alt+T" })).toBeTruthy();
    key("k");
    await waitFor(() => expect(palette()).toBeNull());
    key("n", { shiftKey: true });
    key("k", { ctrlKey: false, metaKey: true });
    expect(pathname(router)).toBe("/faturalar");
    expect(palette()).toBeNull();
  });

  it("Ctrl+N with the palette open closes it and starts a blank invoice; Ctrl+2 keeps the form", async () => {
    const { router } = await renderFrame("/faturalar");
    act(() => getStore().startBlankInvoice());
    key("2");
    await waitFor(() => expect(pathname(router)).toBe("/yeni"));
    expect(getStore().invoiceStarted).toBe(true);
    key("1");
    await waitFor(() => expect(pathname(router)).toBe("/faturalar"));
    key("k");
    await screen.findByPlaceholderText("Ne yapmak istiyorsun?");
    key("n");
    await waitFor(() => expect(pathname(router)).toBe("/yeni"));
    await waitFor(() => expect(palette()).toBeNull());
    expect(getStore().invoiceStarted).toBe(false);
    key(",");
    await waitFor(() => expect(pathname(router)).toBe("/ayarlar"));
  });

  it("finds entries by folded words and lists only the palette not in use", async () => {
    await renderFrame("/faturalar", [company(0, "Ana şirket"), company(1, "Öteki", "Öteki Ticaret")]);
    key("k");
    const input = await screen.findByPlaceholderText("Ne yapmak istiyorsun?");
    const options = () => screen.getAllByRole("option").map((o) => o.textContent);
    expect(options()).toContain("Yeni faturaCtrl+N");
    fireEvent.change(input, { target: { value: "yeni fat" } });
    await waitFor(() => expect(options()).toEqual(["Yeni faturaCtrl+N"]));
    fireEvent.change(input, { target: { value: "sirket" } });
    await waitFor(() => expect(options()).toEqual(["Öteki"]));
    fireEvent.change(input, { target: { value: "IÇE" } });
    await waitFor(() => expect(options()).toEqual(["Faturalardan içe aktar"]));
    fireEvent.change(input, { target: { value: "tema" } });
    await waitFor(() => expect(options()).toEqual(["Sıcak"]));
    fireEvent.change(input, { target: { value: "zzz" } });
    expect(await screen.findByText("Sonuç yok")).toBeTruthy();
  });

  it("choosing a company entry closes the palette and switches", async () => {
    await renderFrame("/faturalar", [company(0, "Ana şirket"), company(1, "Öteki")]);
    key("k");
    const dialog = await screen.findByRole("dialog");
    fireEvent.click(within(dialog).getByRole("option", { name: "Öteki" }));
    await waitFor(() => expect(palette()).toBeNull());
    expect(getStore().activeEntityId).toBe("id-1");
  });

  it("a portal action without credentials asks to connect the account and can lead to the settings", async () => {
    const { router } = await renderFrame("/faturalar");
    key("k");
    const dialog = await screen.findByRole("dialog");
    fireEvent.click(within(dialog).getByRole("option", { name: "Geçen ayın faturasını tekrar kes" }));
    const alert = await screen.findByRole("alertdialog");
    expect(within(alert).getByText("GİB hesabını bağla")).toBeTruthy();
    expect(screen.queryByText("Geçen ayın faturaları GİB’den alınıyor…")).toBeNull();
    fireEvent.click(within(alert).getByRole("button", { name: "Ayarlar’a git" }));
    await waitFor(() => expect(pathname(router)).toBe("/ayarlar"));
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
  });
});
