// The two shapes the client and its commands share: what a login leaves behind (passed back in with
// every later call) and what a dispatch answers.
export interface PortalSession {
  token: string;
  cookies: string[];
  baseUrl: string;
}

export type PortalReply = Record<string, unknown>;
