// The road to the e-Arşiv portal: form-encoded POSTs answered with JSON to the login and dispatch
// endpoints, and the GET download of an invoice archive. The client keeps no state but its options;
// a login's cookies and token live in the session record its caller passes back in.
import { createPortalCommands, type PortalCommands } from "./commands";
import { mergeCookies, responseCookies } from "./cookies";
import {
  GibError,
  type GibErrorCode,
  firstMessageText,
  gibErrorFromMessage,
  httpErrorOf,
  isAbortError,
  isPortalErrorFlag,
  portalErrorOf,
} from "./errors";
import type { PortalReply, PortalSession } from "./session";
import { environmentFetch, type FetchLike, type ResponseLike } from "./transport";

export type { PortalReply, PortalSession } from "./session";

export interface PortalClientOptions {
  fetch?: FetchLike;
  baseUrl?: string;
  /** Clock and randomness of the call ids; the platform's when absent. */
  now?: () => number;
  random?: () => number;
}

export interface PortalClient extends PortalCommands {
  login(userCode: string, password: string): Promise<PortalSession>;
  logout(session: PortalSession): Promise<void>;
  forceLogout(userCode: string, password: string): Promise<void>;
  downloadInvoice(
    session: PortalSession,
    ettn: string,
    onayDurumu: string,
    options?: { signal?: AbortSignal },
  ): Promise<Uint8Array>;
  postPortalForm(
    url: string,
    headers: Record<string, string>,
    body: string,
  ): Promise<{ json: PortalReply; response: ResponseLike }>;
  dispatchCommand(
    session: PortalSession,
    cmd: string,
    pageName: string,
    params?: unknown,
    defaultCode?: GibErrorCode,
  ): Promise<PortalReply>;
}

export const DEFAULT_PORTAL_BASE_URL = "https://earsivportal.efatura.gov.tr";

const FORM_CONTENT_TYPE = "application/x-www-form-urlencoded;charset=UTF-8";
const LOGIN_PATH = "/earsiv-services/assos-login";
const DISPATCH_PATH = "/earsiv-services/dispatch";
const DOWNLOAD_PATH = "/earsiv-services/download";
const NETWORK_TEXT = "GİB’e ulaşılamadı";

function networkError(cause: unknown): unknown {
  return isAbortError(cause) ? cause : new GibError("network", NETWORK_TEXT, { cause });
}

function isObjectReply(value: unknown): value is PortalReply {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function parseJson(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

export function isZipData(bytes: Uint8Array): boolean {
  return bytes.length >= 4 && bytes[0] === 0x50 && bytes[1] === 0x4b && bytes[2] === 0x03 && bytes[3] === 0x04;
}

/** Milliseconds in base 36, "-", and up to four random base-36 digits. */
export function makeCallId(now: number, random: number): string {
  return `${now.toString(36)}-${random.toString(36).slice(2, 6)}`;
}

export function loginBody(userCode: string, password: string): string {
  const u = encodeURIComponent(userCode);
  const p = encodeURIComponent(password);
  return `assoscmd=anologin&rtype=json&userid=${u}&sifre=${p}&sifre2=${p}&parola=1&`;
}

// The token is the portal's and could hold "&" or "="; encoded, it can never add a form field.
export function logoutBody(token: string): string {
  return `assoscmd=logout&rtype=json&token=${encodeURIComponent(token)}&`;
}

export function commandBody(cmd: string, callid: string, pageName: string, token: string, params: unknown): string {
  const jp = encodeURIComponent(JSON.stringify(params));
  return `cmd=${cmd}&callid=${callid}&pageName=${pageName}&token=${encodeURIComponent(token)}&jp=${jp}`;
}

export function createPortalClient(options: PortalClientOptions = {}): PortalClient {
  const fetchFn = options.fetch ?? environmentFetch;
  const clientBase = options.baseUrl ?? DEFAULT_PORTAL_BASE_URL;
  const now = options.now ?? Date.now;
  const random = options.random ?? Math.random;

  async function postPortalForm(url: string, headers: Record<string, string>, body: string) {
    let response: ResponseLike;
    let text: string;
    try {
      response = await fetchFn(url, { method: "POST", headers, body });
      text = await response.text();
    } catch (error) {
      throw networkError(error);
    }
    const parsed = parseJson(text);
    if (!isObjectReply(parsed)) throw httpErrorOf(response, text);
    if ((response.status < 200 || response.status > 299) && !isPortalErrorFlag(parsed.error)) {
      throw httpErrorOf(response, text);
    }
    return { json: parsed, response };
  }

  const loginHeaders = (base: string, cookies?: readonly string[]): Record<string, string> => ({
    "content-type": FORM_CONTENT_TYPE,
    ...(cookies ? { cookie: cookies.join("; ") } : {}),
    Referer: `${base}/intragiris.html`,
  });

  const postLogin = (userCode: string, password: string) =>
    postPortalForm(clientBase + LOGIN_PATH, loginHeaders(clientBase), loginBody(userCode, password));

  async function login(userCode: string, password: string): Promise<PortalSession> {
    const { json, response } = await postLogin(userCode, password);
    const cookies = responseCookies(response);
    if (!json.token) throw gibErrorFromMessage(firstMessageText(json), "Giriş başarısız", "auth");
    return { token: String(json.token), cookies, baseUrl: clientBase };
  }

  async function postLogout(base: string, token: string, cookies: readonly string[]) {
    const { json } = await postPortalForm(base + LOGIN_PATH, loginHeaders(base, cookies), logoutBody(token));
    const error = portalErrorOf(json, "Çıkış başarısız");
    if (error) throw error;
  }

  async function logout(session: PortalSession): Promise<void> {
    await postLogout(session.baseUrl, session.token, session.cookies);
  }

  async function forceLogout(userCode: string, password: string): Promise<void> {
    const { json, response } = await postLogin(userCode, password);
    const token = json.token ? String(json.token) : "";
    await postLogout(clientBase, token, responseCookies(response));
  }

  async function dispatchCommand(
    session: PortalSession,
    cmd: string,
    pageName: string,
    params: unknown = {},
    defaultCode?: GibErrorCode,
  ): Promise<PortalReply> {
    const base = session.baseUrl;
    const body = commandBody(cmd, makeCallId(now(), random()), pageName, session.token, params);
    const headers = {
      accept: "application/json, text/javascript, */*; q=0.01",
      "cache-control": "no-cache",
      "content-type": FORM_CONTENT_TYPE,
      pragma: "no-cache",
      cookie: session.cookies.join("; "),
      Referer: `${base}/index.jsp`,
    };
    const { json, response } = await postPortalForm(base + DISPATCH_PATH, headers, body);
    session.cookies = mergeCookies(session.cookies, responseCookies(response));
    const error = portalErrorOf(json, "GİB portaldan bilinmeyen hata", defaultCode);
    if (error) throw error;
    return json;
  }

  async function downloadInvoice(
    session: PortalSession,
    ettn: string,
    onayDurumu: string,
    { signal }: { signal?: AbortSignal } = {},
  ): Promise<Uint8Array> {
    const query = new URLSearchParams([
      ["token", session.token],
      ["ettn", ettn],
      ["belgeTip", "FATURA"],
      ["onayDurumu", onayDurumu],
      ["cmd", "EARSIV_PORTAL_BELGE_INDIR"],
    ]).toString();
    const headers = { cookie: session.cookies.join("; "), Referer: `${session.baseUrl}/index.jsp` };
    let response: ResponseLike;
    let bytes: Uint8Array;
    try {
      response = await fetchFn(`${session.baseUrl}${DOWNLOAD_PATH}?${query}`, {
        method: "GET",
        headers,
        ...(signal ? { signal } : {}),
      });
      bytes = new Uint8Array(await response.arrayBuffer());
    } catch (error) {
      throw networkError(error);
    }
    if (response.ok && isZipData(bytes)) return bytes;
    const text = new TextDecoder().decode(bytes).trim();
    const parsed = parseJson(text);
    if (isObjectReply(parsed)) throw portalErrorOf(parsed, "GİB belgeyi vermedi") ?? httpErrorOf(response, text);
    if (parsed === undefined && text !== "" && !text.startsWith("<")) {
      throw gibErrorFromMessage(text, "GİB belgeyi vermedi");
    }
    throw httpErrorOf(response, text);
  }

  const commands = createPortalCommands(dispatchCommand);
  return { login, logout, forceLogout, downloadInvoice, postPortalForm, dispatchCommand, ...commands };
}
