import { invoke, isDesktopApp } from "@korvane/framework";
import { beforeEach, describe, expect, it, vi } from "vitest";

import { downloadInvoicePDF } from "../invoice-pdf/index.ts";
import { fromPortalDetail } from "../invoice/index.ts";
import { BLANK_COMPANY_INFO } from "../records/index.ts";
import { setInvoiceDueDate } from "../store/due-dates.ts";
import {
  downloadEarsivDocument,
  downloadOwnPDF,
  invoiceDownloadContext,
  toPortalPdfModel,
  type InvoiceDownloadContext,
} from "./documents.ts";

vi.mock("@korvane/framework", () => ({ invoke: vi.fn(), isDesktopApp: vi.fn() }));
vi.mock("../invoice-pdf/index.ts", () => ({ downloadInvoicePDF: vi.fn() }));

const invokeMock = vi.mocked(invoke);
const desktop = vi.mocked(isDesktopApp);
const ownPdf = vi.mocked(downloadInvoicePDF);

const HTML = '<html><body><div id="qrvalue">{&quot;no&quot;:&quot;GIB2025000000007&quot;}</div><div id="qrcode"></div></body></html>';

const detail = fromPortalDetail({
  malHizmetTable: [
    { malHizmet: "Danışmanlık", miktar: "2", birimFiyat: "500", birim: "HUR", kdvOrani: "20" },
    { malHizmet: "Lisans", miktar: "1", birimFiyat: "100,10", kdvOrani: "10" },
  ],
  matrah: "1100,10",
  hesaplanankdv: "210,01",
  odenecekTutar: "1300",
  paraBirimi: "TRY",
  aliciUnvan: "Örnek Ltd. Şti.",
  vknTckn: "9876543210",
  not: "Teşekkürler",
});

function context(over: Partial<InvoiceDownloadContext> = {}): InvoiceDownloadContext {
  return {
    company: { ...BLANK_COMPANY_INFO, name: "Acme Yazılım" },
    dueDate: "04/04/2025",
    entityName: "Acme",
    invoice: {
      ettn: "f0e1d2c3-b4a5-4697-8877-665544332211",
      belgeNumarasi: "GIB2025000000007",
      belgeTarihi: "05/03/2025",
      aliciUnvanAdSoyad: "Örnek Ltd. Şti.",
      onayDurumu: "Onaylandı",
    },
    readHTML: vi.fn(async () => HTML),
    ...over,
  };
}

beforeEach(() => {
  invokeMock.mockReset();
  desktop.mockReset();
  ownPdf.mockReset();
});

describe("invoiceDownloadContext", () => {
  it("takes the due date stored for the invoice's ETTN", () => {
    const { dueDate: _, ...known } = context();
    setInvoiceDueDate("f0e1d2c3-b4a5-4697-8877-665544332211", "30/03/2025");
    expect(invoiceDownloadContext(known).dueDate).toBe("30/03/2025");
    expect(invoiceDownloadContext({ ...known, invoice: { ettn: "other" } }).dueDate).toBeUndefined();
    expect(invoiceDownloadContext({ ...known, invoice: {} }, () => "01/01/2025").dueDate).toBeUndefined();
    localStorage.clear();
  });
});

describe("toPortalPdfModel", () => {
  it("takes the row's number, date and ETTN, numbers the lines and keeps the portal's payable amount", () => {
    const model = toPortalPdfModel(context(), detail, "both", "qr");
    expect(model).toMatchObject({
      company: { name: "Acme Yazılım" },
      date: "05/03/2025",
      dueDate: "04/04/2025",
      entityName: "Acme",
      ettn: "f0e1d2c3-b4a5-4697-8877-665544332211",
      gibNumber: "GIB2025000000007",
      grandTotal: 1100.1,
      totalVAT: 210.01,
      total: 1310.11,
      paymentTotal: 1300,
      language: "both",
      note: "Teşekkürler",
      qrValue: "qr",
      recipient: { id: "", title: "Örnek Ltd. Şti.", taxIDOrTRID: "9876543210" },
      settings: { currency: "TRY", currencyRate: "" },
    });
    expect(model.items.map((item) => [item.id, item.name])).toEqual([
      ["0", "Danışmanlık"],
      ["1", "Lisans"],
    ]);
  });

  it("leaves the date empty, and the due date and QR value out, when there are none", () => {
    const model = toPortalPdfModel(context({ dueDate: undefined, invoice: { ettn: "e" } }), detail, "tr", undefined);
    expect(model.date).toBe("");
    expect(model.gibNumber).toBe("");
    expect("dueDate" in model || "qrValue" in model).toBe(false);
  });
});

describe("downloadOwnPDF", () => {
  it("renders the own PDF with the QR value of the portal's page under the default name", async () => {
    ownPdf.mockResolvedValue({ name: "Fatura.pdf", path: "/d/Fatura.pdf" });
    const ctx = context();
    expect(await downloadOwnPDF(ctx, detail, "tr")).toEqual({ name: "Fatura.pdf", path: "/d/Fatura.pdf" });
    expect(ctx.readHTML).toHaveBeenCalledOnce();
    const [model, fileName] = ownPdf.mock.calls[0]!;
    expect(model.qrValue).toBe('{"no":"GIB2025000000007"}');
    expect(model.gibNumber).toBe("GIB2025000000007");
    expect(fileName).toBeUndefined();
  });

  it("draws no QR code when the page has none", async () => {
    ownPdf.mockResolvedValue({ name: "x.pdf", path: null });
    await downloadOwnPDF(context({ readHTML: async () => "<html><div id='qrvalue'> </div></html>" }), detail, "en");
    expect("qrValue" in ownPdf.mock.calls[0]![0]).toBe(false);
  });
});

describe("downloadEarsivDocument", () => {
  it("saves the portal's ZIP unchanged under the e-Arşiv name", async () => {
    desktop.mockReturnValue(true);
    invokeMock.mockResolvedValue("/home/u/Downloads/a.zip");
    const zip = new Uint8Array([0x50, 0x4b, 0x03, 0x04, 0xff]);
    const saved = await downloadEarsivDocument(context(), "zip", async () => zip);
    expect(saved).toEqual({ name: "a.zip", path: "/home/u/Downloads/a.zip" });
    const [command, bytes, options] = invokeMock.mock.calls[0]!;
    expect(command).toBe("save_download");
    expect(Array.from(bytes as Uint8Array)).toEqual(Array.from(zip));
    const header = (options as { headers: Record<string, string> }).headers["x-file-name"]!;
    const name = new TextDecoder().decode(Uint8Array.from(atob(header), (c) => c.charCodeAt(0)));
    expect(name).toBe("e-Arsiv-Fatura-2025-03-05-Acme-Yazılım-Örnek-Ltd-Şti-GIB2025000000007.zip");
  });

  it("renders the prepared HTML natively into the e-Arşiv PDF", async () => {
    desktop.mockReturnValue(true);
    const pdf = new Uint8Array([37, 80, 68, 70]);
    invokeMock.mockImplementation(async (command) => (command === "html_to_pdf" ? pdf : "/home/u/Downloads/e.pdf"));
    const fetchZip = vi.fn();
    await downloadEarsivDocument(context(), "pdf", fetchZip);
    expect(invokeMock.mock.calls[0]).toEqual(["html_to_pdf", { html: HTML }]);
    expect(Array.from(invokeMock.mock.calls[1]![1] as Uint8Array)).toEqual(Array.from(pdf));
    expect(fetchZip).not.toHaveBeenCalled();
  });

  it.each([
    { kind: "pdf" as const, desktop: false, failure: undefined, error: "e-Arşiv PDF yalnızca uygulamada oluşturulur." },
    { kind: "pdf" as const, desktop: true, failure: "html_to_pdf", error: "e-Arşiv PDF oluşturulamadı. Tekrar dene." },
    { kind: "zip" as const, desktop: true, failure: "save_download", error: "Dosya İndirilenler klasörüne kaydedilemedi. Tekrar dene." },
  ])("lets “$error” through", async ({ kind, desktop: inApp, failure, error }) => {
    desktop.mockReturnValue(inApp);
    invokeMock.mockImplementation(async (command) => {
      if (command === failure) throw "native failure";
      return command === "html_to_pdf" ? new Uint8Array([1]) : "/d/x";
    });
    await expect(downloadEarsivDocument(context(), kind, async () => new Uint8Array([1]))).rejects.toThrow(error);
  });

  it("lets a failed portal read through unchanged", async () => {
    const failure = new Error("portal down");
    await expect(downloadEarsivDocument(context(), "zip", () => Promise.reject(failure))).rejects.toBe(failure);
    await expect(
      downloadEarsivDocument(context({ readHTML: () => Promise.reject(failure) }), "pdf", vi.fn()),
    ).rejects.toBe(failure);
    expect(invokeMock).not.toHaveBeenCalled();
  });
});
