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
    expect(await prepareInvoiceHtml(html)).toBe(`<html><head></head><body>${html}</body></html>`);
  });

  it("keeps the document type, the styles and the text as the portal wrote them", async () => {
    const html =
      '<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN" "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd">' +
      '<html><head><meta charset="utf-8"><style>td { width: 40% } .a>b { color: red }</style></head>' +
      '<body><table class="a"><tbody><tr><td style="font-size: 9px">Ödenecek &amp; KDV &lt;%20&gt;</td></tr></tbody></table></body></html>';
    expect(await prepareInvoiceHtml(html)).toBe(html);
    expect(await prepareInvoiceHtml("<html><body>quirks</body></html>")).toBe("<html><head></head><body>quirks</body></html>");
  });
});

describe("hostile portal pages", () => {
  const ACTIVE =
    /(^|[^<\w])<script\b|\son[a-z]+\s*=|http-equiv="?refresh|(href|src|action|formaction)="\s*javascript:/iu;

  it.each([
    ["a script rebuilt from the pieces one pass leaves", "<p>ok<scr<script>x</script>ipt>alert(1)</script>b</p>"],
    ["an unclosed script", '<div id="qrvalue">v</div><p>ok</p><script>alert(1)'],
    ["a script in the head with a source", '<head><script src="https://evil.example/x.js"></script></head><p>ok</p>'],
    ["a script inside SVG", "<p>ok</p><svg><script>alert(1)</script><circle r=1></circle></svg>"],
    ["event handler attributes", '<body onload="alert(1)"><img src="x" onerror="alert(1)"><p ONCLICK=alert(1)>ok</p></body>'],
    ["a meta refresh", '<head><meta http-equiv="Refresh" content="0; url=https://evil.example/"></head><p>ok</p>'],
    ["a meta refresh in the body", '<p>ok</p><meta http-equiv=" refresh " content="1">'],
    ["script URLs", '<a href=" java\tscript:alert(1)">ok</a><form action="JAVASCRIPT:x"><button formaction="javascript:y">b</button></form>'],
    ["a script hidden in a comment-like text", "<p>ok</p><!--<script>alert(1)</script>--><script>alert(2)</script>"],
    [
      "markup that turns active when read again",
      "<p>ok</p><math><mtext><table><mglyph><style><img src=x onerror=alert(1)></style></mglyph></table></mtext></math>",
    ],
  ])("removes %s", async (_case, html) => {
    const prepared = await prepareInvoiceHtml(html);
    expect(prepared).not.toMatch(ACTIVE);
    const doc = new DOMParser().parseFromString(prepared, "text/html");
    expect(doc.querySelector("script, meta[http-equiv]")).toBeNull();
    expect(doc.body.textContent).toContain("ok");
  });

  it("keeps what is harmless next to what it removes", async () => {
    const prepared = await prepareInvoiceHtml(
      '<head><meta http-equiv="Content-Type" content="text/html; charset=UTF-8"></head>' +
        '<body><a href="https://gib.gov.tr/" onclick="x()" title="one">link</a><div id="qrvalue">{&quot;no&quot;:1}</div><div id="qrcode"></div></body>',
    );
    expect(prepared).toContain('<meta http-equiv="Content-Type" content="text/html; charset=UTF-8">');
    expect(prepared).toContain('<a href="https://gib.gov.tr/" title="one">link</a>');
    expect(prepared).toMatch(/<div id="qrcode"><img alt="Karekod" height="220" width="220" src="data:image\/svg\+xml;base64,/u);
    expect(extractQrValue(prepared)).toBe('{"no":1}');
  });
});
