// The keyring of an end-to-end session (startSession({ keyring: true })) as the test sees it: the
// items Korvane stored, and the keyring locked as when the user keeps it closed.
import { spawnSync } from "node:child_process";

const SERVICE = "com.melvot.korvane";

// The environment that reaches the session's bus and with it its keyring.
export function keyringEnv(session) {
  return { ...process.env, DBUS_SESSION_BUS_ADDRESS: session.bus.address };
}

function gdbus(env, args) {
  return spawnSync("gdbus", ["call", "--session", ...args], { env, encoding: "utf8" });
}

// The keyring item of the account as Korvane stores it, or null.
export function lookup(session, account) {
  const found = spawnSync("secret-tool", ["lookup", "service", SERVICE, "account", account], {
    env: keyringEnv(session),
    encoding: "utf8",
  });
  return found.status === 0 ? found.stdout : null;
}

// Stores a text under the account, as Korvane would.
export function store(session, account, text) {
  const done = spawnSync("secret-tool", ["store", "--label", `${SERVICE}: ${account}`, "service", SERVICE, "account", account], {
    env: keyringEnv(session),
    input: text,
    encoding: "utf8",
  });
  if (done.status !== 0) throw new Error(`secret-tool store failed: ${done.stderr}`);
}

// Locks the login keyring. The unlock prompt is a program the bus starts; without a display it
// cannot open, so every later request stays refused, as when the user turns the prompt down.
export function lockKeyring(session) {
  const env = keyringEnv(session);
  const dbus = ["-d", "org.freedesktop.DBus", "-o", "/org/freedesktop/DBus"];
  gdbus(env, [...dbus, "-m", "org.freedesktop.DBus.UpdateActivationEnvironment", "{'DISPLAY': '', 'WAYLAND_DISPLAY': ''}"]);
  const lock = gdbus(env, [
    "-d", "org.freedesktop.secrets", "-o", "/org/freedesktop/secrets",
    "-m", "org.freedesktop.Secret.Service.Lock", "[objectpath '/org/freedesktop/secrets/collection/login']",
  ]);
  if (lock.status !== 0) throw new Error(`the keyring could not be locked: ${lock.stderr}`);
}
