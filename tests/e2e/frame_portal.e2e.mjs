// A portal session that an earlier run left open (the program was killed while logged in) is
// logged out when the program starts again, before anything else asks for the portal.
import assert from "node:assert/strict";
import { test } from "node:test";
import { waitFor, waitForFrame } from "./frame.mjs";
import { lookup } from "./keyring.mjs";
import { simulatorRun, startSimulatorSession } from "./sim.mjs";

const USER = "33333301";
const storedSessions = (session) => {
  const text = lookup(session, "vault");
  return text === null ? {} : (JSON.parse(text).gibSessions ?? {});
};

let session;
const run = simulatorRun("leftover", () => session);
const home = run.home;

test("a session left open by an earlier run is logged out at the next start", async () => {
  session = await startSimulatorSession({ keyring: true, home });
  await waitForFrame(session);
  const saved = await session.executeAsync(
    `const [user, done] = arguments;
     const store = window.__korvaneStore();
     store.setCredentials(store.activeEntity.id, { username: user, password: "1" }).then(() => done(true), (e) => done(String(e)));`,
    [USER],
  );
  assert.equal(saved, true);
  // Any portal work logs in: here the palette's "reissue last month".
  await session.click(await session.findElement("//button[contains(., 'Ara')]", "xpath"));
  await session.click(await session.waitForElement("[role=option][data-value^='Geçen ayın']"));
  await waitFor(() => run.sims.portal.openSessions(USER).length === 1, "the login on the portal");
  const leftover = await waitFor(() => storedSessions(session)[USER], "the session in the keyring");

  // The earlier run ends without its clean-up.
  process.kill(session.browserPid(), "SIGKILL");
  await session.deleteSession();
  assert.equal(run.sims.portal.openSessions(USER).length, 1, "the killed run's session is still open on the portal");

  session = await startSimulatorSession({ keyring: true, home });
  // The invoice list may log in afresh as soon as the leftover is gone, so the checks follow the
  // leftover session itself rather than whatever the account holds at the moment.
  await waitFor(() => run.sims.portal.state.sessions.get(leftover.token)?.open === false, "the leftover session to be logged out");
  await waitFor(() => storedSessions(session)[USER]?.token !== leftover.token, "the leftover session gone from the keyring");
});
