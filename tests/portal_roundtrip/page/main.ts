// Logs in to the portal simulator through the native HTTP facility with the web UI's own client,
// lists drafts, logs out, and reports every step to the host, which judges them.
import { invoke } from "@korvane/framework";
import { fetch as frameworkFetch } from "@korvane/framework/http";
import { createPortalClient } from "../../../web/src/portal/client";

interface Config {
  baseUrl: string;
  userCode: string;
  password: string;
  start: string;
  end: string;
}

// With the cause: "GİB’e ulaşılamadı" alone would not say whether TLS, the scope or the socket failed.
const describe = (error: unknown): string =>
  error instanceof Error
    ? `${error.name}: ${error.message}${error.cause === undefined ? "" : ` (${describe(error.cause)})`}`
    : typeof error === "string"
      ? error
      : JSON.stringify(error);

async function run(): Promise<Record<string, unknown>> {
  const config = await invoke<Config>("config");
  const client = createPortalClient({ fetch: frameworkFetch, baseUrl: config.baseUrl });
  const report: Record<string, unknown> = {};
  const session = await client.login(config.userCode, config.password);
  report.login = { token: session.token !== "", cookies: session.cookies.length, baseUrl: session.baseUrl };
  report.drafts = await client.getDrafts(session, config.start, config.end);
  await client.logout(session);
  report.logout = true;
  // A command on the ended session must now be refused by the portal.
  try {
    await client.getDrafts(session, config.start, config.end);
    report.afterLogout = "answered";
  } catch (error) {
    report.afterLogout = (error as { code?: unknown }).code ?? describe(error);
  }
  return report;
}

run().then(
  (report) => invoke("report", report),
  (error: unknown) => invoke("report", { error: describe(error) }),
);
