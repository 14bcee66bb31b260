// A stand-in for the GİB e-Arşiv portal on 127.0.0.1: the login and dispatch endpoints and the
// download, with accounts, drafts, signed and deleted invoices, SMS codes, one open session per
// user, cookies, maintenance pages, rate limits and injectable faults. Tests drive its state
// directly; the command line starts it for manual runs and end-to-end tests.
import { randomBytes, randomUUID } from "node:crypto";
import http from "node:http";
import https from "node:https";
import { readFileSync } from "node:fs";
import { storedZip } from "./zip.mjs";

const LOGIN_PATH = "/earsiv-services/assos-login";
const DISPATCH_PATH = "/earsiv-services/dispatch";
const DOWNLOAD_PATH = "/earsiv-services/download";

export const MESSAGES = {
  wrongPassword: "Kullanıcı adı veya şifre hatalı.",
  locked: "Kullanıcının açık bir oturumu bulunmaktadır. Lütfen güvenli çıkış yapınız.",
  expired: "Oturum zaman aşımına uğradı, yeniden giriş yapınız.",
  rangeTooLong: "Tarih aralığı 7 günden fazla olamaz.",
  notFound: "Belge bulunamadı.",
  signedNotDeletable: "Onaylanmış belgeler silinemez.",
  smsWrong: "Girilen SMS şifresi hatalı.",
  noPhone: "Kayıtlı cep telefonu bulunmamaktadır.",
  draftCreated: "Faturanız başarıyla oluşturulmuştur. Düzenlenen Belgeler menüsünden faturanıza ulaşabilirsiniz.",
  unknownCommand: "Komut tanımlı değil.",
};

export const MAINTENANCE_PAGE =
  "<!DOCTYPE html><html><head><title>e-Arşiv Portal</title></head><body><h1>SİSTEM BAKIM ÇALIŞMASI</h1>" +
  "<p>Portal geçici olarak hizmet verememektedir.</p></body></html>";

const DATE = /^(\d{2})[/-](\d{2})[/-](\d{4})$/;

/** Day number of a DD/MM/YYYY or DD-MM-YYYY text, or NaN. */
function dayNumber(text) {
  const m = DATE.exec(String(text ?? ""));
  if (!m) return Number.NaN;
  return Date.UTC(Number(m[3]), Number(m[2]) - 1, Number(m[1])) / 86_400_000;
}

function portalError(text) {
  return { error: "1", messages: [{ type: "2", text }] };
}

// The portal's pages send their forms in one fixed order; a client that strays from it is told so
// with a 400 instead of being served, so that tests catch it.
const FORM_FIELDS = {
  anologin: ["assoscmd", "rtype", "userid", "sifre", "sifre2", "parola"],
  logout: ["assoscmd", "rtype", "token"],
  dispatch: ["cmd", "callid", "pageName", "token", "jp"],
};

const DRAFT_MEMBERS = [
  "faturaUuid", "belgeNumarasi", "faturaTarihi", "saat", "paraBirimi", "dovzTLkur", "faturaTipi", "hangiTip",
  "vknTckn", "aliciUnvan", "aliciAdi", "aliciSoyadi", "binaAdi", "binaNo", "kapiNo", "kasabaKoy", "vergiDairesi",
  "ulke", "bulvarcaddesokak", "irsaliyeNumarasi", "irsaliyeTarihi", "mahalleSemtIlce", "sehir", "postaKodu", "tel",
  "fax", "eposta", "websitesi", "iadeTable", "ihracKayitliKarsiBelgeNo", "yatirimTesvikNumarasi",
  "yatirimTesvikTarihi", "vergiCesidi", "malHizmetTable", "tip", "matrah", "malhizmetToplamTutari", "toplamIskonto",
  "hesaplanankdv", "vergilerToplami", "vergilerDahilToplamTutar", "odenecekTutar", "not", "siparisNumarasi",
  "siparisTarihi", "fisNo", "fisTarihi", "fisSaati", "fisTipi", "zRaporNo", "okcSeriNo",
];

const LINE_MEMBERS = [
  "malHizmet", "miktar", "birim", "birimFiyat", "fiyat", "iskontoOrani", "iskontoTutari", "iskontoNedeni",
  "malHizmetTutari", "kdvOrani", "vergiOrani", "kdvTutari", "vergininKdvTutari", "ozelMatrahTutari",
  "hesaplananotvtevkifatakatkisi", "gtip",
];

const sameList = (a, b) => a.length === b.length && a.every((x, i) => x === b[i]);

/** What is wrong with a request's form, or undefined when it is what the portal's pages send. */
function formProblem(req, kind, body) {
  if (!String(req.headers["content-type"] ?? "").startsWith("application/x-www-form-urlencoded")) {
    return "content-type is not a form";
  }
  const form = parseForm(body);
  const fields = [...form.keys()];
  const expected = kind === "dispatch" ? FORM_FIELDS.dispatch : FORM_FIELDS[form.get("assoscmd") ?? ""];
  if (expected && !sameList(fields, expected)) return `form fields ${fields.join(",")} instead of ${expected.join(",")}`;
  const referer = String(req.headers.referer ?? "");
  const page = kind === "dispatch" ? "/index.jsp" : "/intragiris.html";
  if (!referer.endsWith(page)) return `Referer ${referer} does not name ${page}`;
  if (kind === "dispatch" && form.get("cmd") === "EARSIV_PORTAL_FATURA_OLUSTUR") {
    const draft = parseParams(form) ?? {};
    if (!sameList(Object.keys(draft), DRAFT_MEMBERS)) return "draft members out of order";
    const lines = Array.isArray(draft.malHizmetTable) ? draft.malHizmetTable : [];
    if (lines.some((line) => !sameList(Object.keys(line ?? {}), LINE_MEMBERS))) return "line members out of order";
  }
  return undefined;
}

function parseForm(body) {
  // The portal reads "+" as a space and %XX as UTF-8, as every HTML form does.
  return new URLSearchParams(body);
}

/**
 * @typedef {{ userid: string, password: string, vknTckn: string, unvan: string, ad: string, soyad: string,
 *   vergiDairesi: string, telefon: string }} SimAccount
 */

export function defaultAccounts() {
  return [
    {
      userid: "33333301",
      password: "1",
      vknTckn: "3333333301",
      unvan: "ÖRNEK YAZILIM LİMİTED ŞİRKETİ",
      ad: "",
      soyad: "",
      vergiDairesi: "KADIKÖY",
      telefon: "5551234567",
    },
    {
      userid: "33333302",
      password: "2",
      vknTckn: "12345678901",
      unvan: "",
      ad: "AYŞE",
      soyad: "YILMAZ",
      vergiDairesi: "BEŞİKTAŞ",
      telefon: "",
    },
  ];
}

export function defaultTaxpayers() {
  return {
    "1234567890": { unvan: "ACME DANIŞMANLIK A.Ş.", adi: "", soyadi: "", vergiDairesi: "ŞİŞLİ" },
    "11111111111": { unvan: "", adi: "MEHMET", soyadi: "KAYA", vergiDairesi: "" },
    "9999999999": { unvan: "", adi: "", soyadi: "", vergiDairesi: "ÇANKAYA" },
  };
}

/**
 * Starts the simulator.
 * @param {{ port?: number, accounts?: SimAccount[], taxpayers?: Record<string, object>, lockSessions?: boolean,
 *   rateLimit?: { max: number, windowMs: number, status?: number }, tls?: { cert: string, key: string } }} [options]
 *   With `tls` (PEM texts) it speaks HTTPS, for clients that check certificates against a test CA.
 */
export async function startPortalSimulator(options = {}) {
  const state = createState(options);
  const listener = (req, res) => {
    const chunks = [];
    req.on("data", (chunk) => chunks.push(chunk));
    req.on("end", () => {
      const body = Buffer.concat(chunks).toString("utf8");
      handle(state, req, res, body).catch((error) => {
        res.writeHead(500, { "content-type": "text/plain" });
        res.end(String(error?.stack ?? error));
      });
    });
  };
  const server = options.tls ? https.createServer(options.tls, listener) : http.createServer(listener);
  await new Promise((resolve) => server.listen(options.port ?? 0, "127.0.0.1", resolve));
  const address = /** @type {import("node:net").AddressInfo} */ (server.address());
  const url = `${options.tls ? "https" : "http"}://127.0.0.1:${address.port}`;
  const sockets = new Set();
  server.on("connection", (socket) => {
    sockets.add(socket);
    socket.on("close", () => sockets.delete(socket));
  });
  return {
    url,
    state,
    /** Queues a fault for the next requests that match. */
    inject(fault) {
      state.faults.push({ times: 1, ...fault });
    },
    account(userid) {
      return state.accounts.get(userid);
    },
    /** The newest SMS code sent to that user. */
    lastSmsCode(userid) {
      return [...state.sms.values()].filter((s) => s.userid === userid).at(-1)?.code;
    },
    openSessions(userid) {
      return [...state.sessions.values()].filter((s) => s.userid === userid && s.open);
    },
    /** Adds an invoice as if issued earlier on the portal; returns its row. */
    addInvoice(userid, invoice) {
      return addInvoice(state, userid, invoice);
    },
    invoices(userid) {
      return state.invoices.filter((inv) => inv.userid === userid);
    },
    /** Ends every open session of a user on the portal's side (as its session timeout does). */
    expireSessions(userid) {
      for (const s of state.sessions.values()) if (s.userid === userid) s.open = false;
    },
    close() {
      for (const socket of sockets) socket.destroy();
      return new Promise((resolve) => server.close(() => resolve()));
    },
  };
}

function createState(options) {
  const accounts = new Map((options.accounts ?? defaultAccounts()).map((a) => [a.userid, { ...a }]));
  return {
    accounts,
    taxpayers: options.taxpayers ?? defaultTaxpayers(),
    lockSessions: options.lockSessions ?? true,
    rateLimit: options.rateLimit,
    maintenance: false,
    sessions: new Map(), // token -> { userid, cookie, open }
    pendingLogins: new Map(), // cookie value of a refused login -> userid
    invoices: [], // { userid, row, detail }
    sms: new Map(), // oid -> { userid, code }
    faults: [],
    requests: [],
    hits: [],
    serial: 0,
    rotation: 0,
  };
}

function addInvoice(state, userid, invoice) {
  state.serial += 1;
  const ettn = invoice.ettn ?? randomUUID();
  const date = invoice.date ?? "01/01/2024";
  const row = {
    belgeNumarasi: invoice.belgeNumarasi ?? `GIB${date.slice(6, 10)}${String(state.serial).padStart(9, "0")}`,
    aliciVknTckn: invoice.aliciVknTckn ?? "1234567890",
    aliciUnvanAdSoyad: invoice.aliciUnvanAdSoyad ?? "ACME DANIŞMANLIK A.Ş.",
    belgeTarihi: date.replaceAll("/", "-"),
    belgeTuru: "FATURA",
    onayDurumu: invoice.onayDurumu ?? "Onaylandı",
    ettn,
    talepDurumColumn: "----------",
    talepDurum: "-1",
    iptalItiraz: invoice.iptalItiraz ?? "-99",
    iptalItirazDurumu: invoice.iptalItirazDurumu ?? "",
  };
  const detail = invoice.detail ?? {
    faturaUuid: ettn,
    belgeNumarasi: row.belgeNumarasi,
    faturaTarihi: date.replaceAll("-", "/"),
    saat: "10:00:00",
    paraBirimi: "TRY",
    vknTckn: row.aliciVknTckn,
    aliciUnvan: row.aliciUnvanAdSoyad,
    malHizmetTable: [],
  };
  state.invoices.push({ userid, row, detail });
  return row;
}

function takeFault(state, kind, name) {
  const at = state.faults.findIndex(
    (f) => (f.path === undefined || f.path === kind) && (f.cmd === undefined || f.cmd === name),
  );
  if (at < 0) return undefined;
  const fault = state.faults[at];
  if (fault.after > 0) {
    fault.after -= 1;
    return undefined;
  }
  fault.times -= 1;
  if (fault.times <= 0) state.faults.splice(at, 1);
  return fault;
}

function send(res, status, body, headers = {}) {
  const isText = typeof body === "string" || body instanceof Uint8Array;
  const payload = isText ? body : JSON.stringify(body);
  const type = headers["content-type"] ?? (isText ? "text/html; charset=UTF-8" : "application/json;charset=UTF-8");
  res.writeHead(status, { ...headers, "content-type": type });
  res.end(payload);
}

function applyFault(res, fault) {
  if (fault.kind === "reset") {
    res.socket?.destroy();
    return;
  }
  if (fault.kind === "hang") return; // never answers; the client's own limits have to end it
  const delay = fault.delayMs ?? 0;
  setTimeout(() => send(res, fault.status ?? 200, fault.body ?? "", fault.headers ?? {}), delay);
}

function rateLimited(state) {
  const limit = state.rateLimit;
  if (!limit) return false;
  const now = Date.now();
  state.hits = state.hits.filter((t) => now - t < limit.windowMs);
  if (state.hits.length >= limit.max) return true;
  state.hits.push(now);
  return false;
}

function cookieMap(header) {
  const map = new Map();
  for (const part of String(header ?? "").split(";")) {
    const at = part.indexOf("=");
    if (at > 0) map.set(part.slice(0, at).trim(), part.slice(at + 1).trim());
  }
  return map;
}

async function handle(state, req, res, body) {
  const url = new URL(req.url ?? "/", "http://127.0.0.1");
  const form = req.method === "POST" ? parseForm(body) : url.searchParams;
  const name = form.get("cmd") ?? form.get("assoscmd") ?? undefined;
  const kind =
    url.pathname === LOGIN_PATH ? "login" : url.pathname === DISPATCH_PATH ? "dispatch" : url.pathname === DOWNLOAD_PATH ? "download" : "other";
  state.requests.push({ method: req.method, path: url.pathname, query: url.search, headers: req.headers, body, kind, name });

  const fault = takeFault(state, kind, name);
  if (fault?.kind === "slow") await new Promise((resolve) => setTimeout(resolve, fault.delayMs ?? 0));
  else if (fault) return applyFault(res, fault);
  if (state.maintenance) return send(res, 200, MAINTENANCE_PAGE);
  if (rateLimited(state)) {
    return send(res, state.rateLimit.status ?? 503, "Service Unavailable", { "content-type": "text/plain" });
  }
  if ((kind === "login" || kind === "dispatch") && req.method === "POST") {
    const problem = formProblem(req, kind, body);
    if (problem) return send(res, 400, `simulator: ${problem}`, { "content-type": "text/plain" });
  }
  if (kind === "login" && req.method === "POST") return handleLogin(state, req, res, form);
  if (kind === "dispatch" && req.method === "POST") return handleDispatch(state, req, res, form);
  if (kind === "download" && req.method === "GET") return handleDownload(state, req, res, form);
  return send(res, 404, "<html><body>404 Not Found</body></html>");
}

function handleLogin(state, req, res, form) {
  const command = form.get("assoscmd");
  if (command === "anologin") {
    const account = state.accounts.get(form.get("userid") ?? "");
    if (!account || form.get("sifre") !== account.password || form.get("sifre2") !== account.password) {
      return send(res, 200, portalError(MESSAGES.wrongPassword));
    }
    const cookie = randomBytes(12).toString("hex");
    const open = [...state.sessions.values()].some((s) => s.userid === account.userid && s.open);
    if (open && state.lockSessions) {
      // A refused login still gets a cookie; a logout sent with it ends the user's open sessions.
      state.pendingLogins.set(cookie, account.userid);
      return send(res, 200, portalError(MESSAGES.locked), {
        "set-cookie": [`JSESSIONID=${cookie}; Path=/earsiv-services; HttpOnly`],
      });
    }
    const token = randomBytes(16).toString("hex");
    state.sessions.set(token, { userid: account.userid, cookie, open: true });
    return send(
      res,
      200,
      { token, redirectUrl: `../index.jsp?token=${token}&v=1` },
      {
        "set-cookie": [
          `JSESSIONID=${cookie}; Path=/earsiv-services; Secure; HttpOnly`,
          `TS01abcdef=${state.rotation++}; Path=/`,
          `EMPTY=; Max-Age=0; Path=/`,
        ],
      },
    );
  }
  if (command === "logout") {
    const cookies = cookieMap(req.headers.cookie);
    const jsession = cookies.get("JSESSIONID");
    const session = state.sessions.get(form.get("token") ?? "");
    if (session && session.open && session.cookie === jsession) {
      session.open = false;
      return send(res, 200, { data: { logout: "1" } });
    }
    const pending = jsession === undefined ? undefined : state.pendingLogins.get(jsession);
    if (pending !== undefined) {
      state.pendingLogins.delete(jsession);
      for (const s of state.sessions.values()) if (s.userid === pending) s.open = false;
      return send(res, 200, { data: { logout: "1" } });
    }
    return send(res, 200, portalError(MESSAGES.expired));
  }
  return send(res, 200, portalError(MESSAGES.unknownCommand));
}

function sessionOf(state, req, token) {
  const session = state.sessions.get(token ?? "");
  if (!session || !session.open) return undefined;
  if (cookieMap(req.headers.cookie).get("JSESSIONID") !== session.cookie) return undefined;
  return session;
}

function parseParams(form) {
  try {
    const value = JSON.parse(form.get("jp") ?? "");
    return value !== null && typeof value === "object" ? value : undefined;
  } catch {
    return undefined;
  }
}

const COMMANDS = {
  EARSIV_PORTAL_FATURA_OLUSTUR: ["RG_BASITFATURA", createDraft],
  EARSIV_PORTAL_TASLAKLARI_GETIR: ["RG_BASITTASLAKLAR", listInvoices],
  EARSIV_PORTAL_FATURA_GETIR: ["RG_BASITFATURA", invoiceDetail],
  EARSIV_PORTAL_FATURA_GOSTER: ["RG_BASITTASLAKLAR", invoiceView],
  EARSIV_PORTAL_KULLANICI_BILGILERI_GETIR: ["RG_KULLANICI", userInfo],
  SICIL_VEYA_MERNISTEN_BILGILERI_GETIR: ["RG_BASITFATURA", taxpayer],
  EARSIV_PORTAL_TELEFONNO_SORGULA: ["RG_BASITTASLAKLAR", phone],
  EARSIV_PORTAL_SMSSIFRE_GONDER: ["RG_SMSONAY", sendSms],
  "0lhozfib5410mp": ["RG_SMSONAY", verifySms],
  EARSIV_PORTAL_FATURA_SIL: ["RG_BASITTASLAKLAR", deleteDrafts],
};

function handleDispatch(state, req, res, form) {
  const session = sessionOf(state, req, form.get("token"));
  if (!session) return send(res, 200, portalError(MESSAGES.expired));
  const entry = COMMANDS[form.get("cmd") ?? ""];
  const params = parseParams(form);
  if (!entry || entry[0] !== form.get("pageName") || !params || !form.get("callid")) {
    return send(res, 200, portalError(MESSAGES.unknownCommand));
  }
  const account = state.accounts.get(session.userid);
  const reply = entry[1](state, account, params);
  // A rotating cookie on every reply, as the portal's load balancer sends.
  return send(res, 200, reply, { "set-cookie": [`TS01abcdef=${state.rotation++}; Path=/`] });
}

function createDraft(state, account, p) {
  if (!/^\d{10,11}$/.test(String(p.vknTckn ?? ""))) {
    return portalError("Alıcı VKN/TCKN alanı geçerli bir değer olmalıdır.");
  }
  if (Number.isNaN(dayNumber(p.faturaTarihi))) return portalError("Fatura tarihi geçerli bir tarih olmalıdır.");
  const title = String(p.aliciUnvan ?? "").trim();
  const recipient = title !== "" ? title : `${p.aliciAdi ?? ""} ${p.aliciSoyadi ?? ""}`.trim();
  addInvoice(state, account.userid, {
    date: p.faturaTarihi,
    onayDurumu: "Onaylanmadı",
    aliciVknTckn: p.vknTckn,
    aliciUnvanAdSoyad: recipient,
    detail: { ...p },
  });
  const created = state.invoices.at(-1);
  created.detail.faturaUuid = created.row.ettn;
  created.detail.belgeNumarasi = created.row.belgeNumarasi;
  return { data: MESSAGES.draftCreated, metadata: { optime: Date.now() } };
}

function listInvoices(state, account, p) {
  const from = dayNumber(p.baslangic);
  const to = dayNumber(p.bitis);
  if (Number.isNaN(from) || Number.isNaN(to) || from > to) return portalError("Başlangıç tarihi geçerli bir tarih olmalıdır.");
  if (to - from > 6) return portalError(MESSAGES.rangeTooLong);
  const rows = state.invoices
    .filter((inv) => inv.userid === account.userid)
    .filter((inv) => dayNumber(inv.row.belgeTarihi) >= from && dayNumber(inv.row.belgeTarihi) <= to)
    .map((inv) => ({ ...inv.row }));
  return { data: rows, metadata: { optime: Date.now() } };
}

function findInvoice(state, account, ettn) {
  return state.invoices.find((inv) => inv.userid === account.userid && inv.row.ettn === ettn);
}

function invoiceDetail(state, account, p) {
  const invoice = findInvoice(state, account, p.ettn);
  return invoice ? { data: invoice.detail } : portalError(MESSAGES.notFound);
}

function escapeHtml(text) {
  return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

function invoiceView(state, account, p) {
  const invoice = findInvoice(state, account, p.ettn);
  if (!invoice) return portalError(MESSAGES.notFound);
  const qr = JSON.stringify({ ettn: invoice.row.ettn, no: invoice.row.belgeNumarasi, vkntckn: account.vknTckn });
  const html =
    `<html><head><script type="text/javascript">window.print();</script></head>` +
    // Inline handlers outlive the removal of script elements; each leaves a mark when it runs.
    `<body onload="document.body.dataset.ran='onload';window.print()">` +
    `<img src="data:," alt="" onerror="document.body.dataset.ran='onerror';alert(1)">` +
    `<div id="qrvalue" style="display:none">${escapeHtml(qr)}&amp;ok</div><div id="qrcode"> </div>` +
    `<h1>e-Arşiv Fatura ${escapeHtml(invoice.row.belgeNumarasi)}</h1>` +
    `<p>${escapeHtml(invoice.row.aliciUnvanAdSoyad)}</p><SCRIPT>alert(1)</SCRIPT ></body></html>`;
  return { data: html };
}

function userInfo(state, account) {
  return {
    data: {
      vknTckn: account.vknTckn,
      ad: account.ad,
      soyad: account.soyad,
      unvan: account.unvan,
      vergiDairesi: account.vergiDairesi,
      cepTel: account.telefon,
    },
  };
}

function taxpayer(state, account, p) {
  const found = state.taxpayers[String(p.vknTcknn ?? "")];
  return { data: found ? { ...found } : {} };
}

function phone(state, account) {
  if (!account.telefon) return portalError(MESSAGES.noPhone);
  return { data: { telefon: account.telefon } };
}

function sendSms(state, account, p) {
  if (!p.CEPTEL || p.CEPTEL !== account.telefon) return portalError("Cep telefonu numarası uyuşmuyor.");
  const oid = randomBytes(8).toString("hex");
  const code = String(100000 + (randomBytes(4).readUInt32BE(0) % 900000));
  state.sms.set(oid, { userid: account.userid, code });
  return { data: { oid } };
}

function verifySms(state, account, p) {
  const sms = state.sms.get(String(p.OID ?? ""));
  if (!sms || sms.userid !== account.userid || sms.code !== String(p.SIFRE ?? "")) {
    return { data: { sonuc: "0", msg: MESSAGES.smsWrong } };
  }
  state.sms.delete(String(p.OID));
  for (const item of Array.isArray(p.DATA) ? p.DATA : []) {
    const invoice = findInvoice(state, account, item?.ettn);
    if (invoice && invoice.row.onayDurumu === "Onaylanmadı") invoice.row.onayDurumu = "Onaylandı";
  }
  return { data: { sonuc: "1", msg: "İşleminiz başarıyla gerçekleştirilmiştir." } };
}

function deleteDrafts(state, account, p) {
  const rows = Array.isArray(p.silinecekler) ? p.silinecekler : [];
  const found = rows.map((row) => findInvoice(state, account, row?.ettn));
  if (found.some((inv) => !inv)) return portalError(MESSAGES.notFound);
  if (found.some((inv) => inv.row.onayDurumu !== "Onaylanmadı")) return portalError(MESSAGES.signedNotDeletable);
  for (const inv of found) inv.row.onayDurumu = "Silinmiş";
  return { data: `${found.length} fatura başarıyla silindi.` };
}

function handleDownload(state, req, res, query) {
  const session = sessionOf(state, req, query.get("token"));
  if (!session) return send(res, 200, portalError(MESSAGES.expired));
  const account = state.accounts.get(session.userid);
  const invoice = findInvoice(state, account, query.get("ettn"));
  if (!invoice || query.get("belgeTip") !== "FATURA" || query.get("cmd") !== "EARSIV_PORTAL_BELGE_INDIR") {
    return send(res, 200, portalError(MESSAGES.notFound));
  }
  const xml = `<?xml version="1.0" encoding="UTF-8"?><Invoice><UUID>${invoice.row.ettn}</UUID></Invoice>`;
  const zip = storedZip([{ name: `${invoice.row.ettn}.xml`, data: new TextEncoder().encode(xml) }]);
  return send(res, 200, zip, { "content-type": "application/zip" });
}

// node tests/portal/simulator.mjs [--port N] [--tcmb-port N] [--tls-cert FILE --tls-key FILE]
if (import.meta.url === `file://${process.argv[1]}`) {
  const arg = (name) => {
    const at = process.argv.indexOf(name);
    return at > 0 ? process.argv[at + 1] : undefined;
  };
  const port = Number(arg("--port") ?? 0);
  const certFile = arg("--tls-cert");
  const keyFile = arg("--tls-key");
  const tls = certFile && keyFile ? { cert: readFileSync(certFile, "utf8"), key: readFileSync(keyFile, "utf8") } : undefined;
  const sim = await startPortalSimulator({ port, ...(tls ? { tls } : {}) });
  const { startTcmbSimulator } = await import("./tcmb.mjs");
  const tcmb = await startTcmbSimulator({ port: Number(arg("--tcmb-port") ?? 0), ...(tls ? { tls } : {}) });
  process.stdout.write(`PORTAL_URL=${sim.url}\nTCMB_URL=${tcmb.url}\n`);
  const stop = async () => {
    await Promise.all([sim.close(), tcmb.close()]);
    process.exit(0);
  };
  process.on("SIGTERM", stop);
  process.on("SIGINT", stop);
}
