export interface SimAccount {
  userid: string;
  password: string;
  vknTckn: string;
  unvan: string;
  ad: string;
  soyad: string;
  vergiDairesi: string;
  telefon: string;
}
export interface SimRequest {
  method: string;
  path: string;
  query: string;
  headers: Record<string, string | string[] | undefined>;
  body: string;
  kind: "login" | "dispatch" | "download" | "other";
  name?: string;
}
export interface SimFault {
  path?: "login" | "dispatch" | "download" | "other";
  cmd?: string;
  times?: number;
  /** Matching requests let through before the fault applies. */
  after?: number;
  /** "slow": answered as usual, `delayMs` later. */
  kind?: "reset" | "hang" | "slow";
  status?: number;
  body?: string | object;
  headers?: Record<string, string | string[]>;
  delayMs?: number;
}
export interface SimInvoice {
  ettn?: string;
  date?: string;
  belgeNumarasi?: string;
  aliciVknTckn?: string;
  aliciUnvanAdSoyad?: string;
  onayDurumu?: string;
  iptalItiraz?: string;
  iptalItirazDurumu?: string;
  detail?: Record<string, unknown>;
}
export interface PortalSimulator {
  url: string;
  state: {
    maintenance: boolean;
    lockSessions: boolean;
    rateLimit?: { max: number; windowMs: number; status?: number };
    requests: SimRequest[];
  };
  inject(fault: SimFault): void;
  account(userid: string): SimAccount | undefined;
  lastSmsCode(userid: string): string | undefined;
  openSessions(userid: string): unknown[];
  addInvoice(userid: string, invoice: SimInvoice): Record<string, unknown>;
  invoices(userid: string): { row: Record<string, unknown>; detail: Record<string, unknown> }[];
  expireSessions(userid: string): void;
  close(): Promise<void>;
}
export const MESSAGES: Record<string, string>;
export const MAINTENANCE_PAGE: string;
export function defaultAccounts(): SimAccount[];
export function startPortalSimulator(options?: {
  port?: number;
  accounts?: SimAccount[];
  taxpayers?: Record<string, object>;
  lockSessions?: boolean;
  rateLimit?: { max: number; windowMs: number; status?: number };
  tls?: { cert: string; key: string };
}): Promise<PortalSimulator>;
