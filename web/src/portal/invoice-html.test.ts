import { describe, expect, it } from "vitest";
import { decodeHtmlEntities, extractQrValue, prepareInvoiceHtml } from "./invoice-html";

describe("portal invoice view", () => {
  it.each([
    ['<div id="qrvalue">a&amp;b &#252;&#x15F; &NBSP; &bogus;</div>', "a&b üş \u00a0 &bogus;"],
    ["<DIV class=x ID=qrvalue>v</div >", "v"],
    ["<div id='qrvalue'>   </div>", undefined],
    ['<div id="qrvalue2">v</div>', undefined],
  ])("reads the QR value of %s", (html, value) => {
    expect(extractQrValue(html)).toBe(value);
  });

  it("keeps an unknown numeric reference as written", () => {
    expect(decodeHtmlEntities("&#xZZ; &#99999999;")).toBe("&#xZZ; &#99999999;");
  });

  it("removes scripts and puts the QR image into the empty qrcode element", async () => {
    const html =
      '<html><head><script>a()</script></head><body><div id="qrvalue">x&amp;y</div><div id="qrcode">  </div>' +
      "<SCRIPT type=x>b()</script >text</body></html>";
    const prepared = await prepareInvoiceHtml(html);
    expect(prepared).not.toMatch(/script/i);
    const src = /<div id="qrcode"><img alt="Karekod" height="220" width="220" src="data:image\/svg\+xml;base64,([^"]+)"><\/div>/.exec(prepared);
    expect(src).not.toBeNull();
    expect(atob(src![1]!)).toContain("<svg");
    expect(prepared.endsWith("text</body></html>")).toBe(true);
  });

  it("adds no image when the qrcode element is not empty", async () => {
    const html = '<div id="qrvalue">x</div><div id="qrcode"><b>old</b></div>';
    expect(await prepareInvoiceHtml(html)).toBe(html);
  });
});
