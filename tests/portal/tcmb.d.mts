export function bulletinXml(rates: { code: string; unit?: number | string; buying: number | string }[], date?: string): string;
export function startTcmbSimulator(options?: {
  port?: number;
  bulletins?: Map<string, string>;
  tls?: { cert: string; key: string };
}): Promise<{
  url: string;
  bulletins: Map<string, string>;
  requests: string[];
  close(): Promise<void>;
}>;
