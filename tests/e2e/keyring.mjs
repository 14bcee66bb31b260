// A gnome-keyring of its own on an end-to-end session's bus, as a desktop login would have one:
// the login collection created and unlocked with a password, optionally locked again.
import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const SERVICE = "com.melvot.korvane";
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function gdbus(env, args) {
  return spawnSync("gdbus", ["call", "--session", ...args], { env, encoding: "utf8" });
}

// Starts the daemon on env's bus (its keyrings under env's XDG_DATA_HOME). With locked, the login
// collection is locked and the unlock prompt cannot be shown, as when the user turns it down.
export async function startKeyring(env, { locked = false } = {}) {
  const control = mkdtempSync(join(tmpdir(), "korvane-e2e-keyring-"));
  const daemon = spawn(
    "gnome-keyring-daemon",
    ["--foreground", "--unlock", "--components=secrets", `--control-directory=${control}`],
    { env, stdio: ["pipe", "ignore", "pipe"] },
  );
  const output = [];
  daemon.stderr.on("data", (chunk) => output.push(chunk.toString()));
  daemon.stdin.end("korvane-e2e\n");
  const stop = async () => {
    if (daemon.exitCode === null && daemon.signalCode === null) {
      daemon.kill("SIGTERM");
      await Promise.race([new Promise((resolve) => daemon.once("exit", resolve)), sleep(2000)]);
      if (daemon.exitCode === null && daemon.signalCode === null) daemon.kill("SIGKILL");
    }
    rmSync(control, { recursive: true, force: true });
  };
  const owned = () =>
    gdbus(env, [
      "-d", "org.freedesktop.DBus", "-o", "/org/freedesktop/DBus",
      "-m", "org.freedesktop.DBus.NameHasOwner", "org.freedesktop.secrets",
    ]).stdout.includes("true");
  // The collection exists once an item can be stored in it.
  const ready = () => store("korvane-e2e-probe", "x", env) && remove("korvane-e2e-probe", env);
  for (let waited = 0; !(owned() && ready()); waited += 50) {
    if (waited > 10000 || daemon.exitCode !== null) {
      await stop();
      throw new Error(`gnome-keyring-daemon did not start: ${output.join("")}`);
    }
    await sleep(50);
  }
  if (locked) {
    // The unlock prompt is a program the bus starts; without a display it cannot open.
    gdbus(env, [
      "-d", "org.freedesktop.DBus", "-o", "/org/freedesktop/DBus",
      "-m", "org.freedesktop.DBus.UpdateActivationEnvironment", "{'DISPLAY': '', 'WAYLAND_DISPLAY': ''}",
    ]);
    const lock = gdbus(env, [
      "-d", "org.freedesktop.secrets", "-o", "/org/freedesktop/secrets",
      "-m", "org.freedesktop.Secret.Service.Lock", "[objectpath '/org/freedesktop/secrets/collection/login']",
    ]);
    if (lock.status !== 0) {
      await stop();
      throw new Error(`the keyring could not be locked: ${lock.stderr}`);
    }
  }
  return { stop };
}

// The keyring item of the account as Korvane stores it, or null; env names the session's bus.
export function lookup(account, env) {
  const found = spawnSync("secret-tool", ["lookup", "service", SERVICE, "account", account], { env, encoding: "utf8" });
  return found.status === 0 ? found.stdout : null;
}

export function store(account, text, env) {
  const done = spawnSync("secret-tool", ["store", "--label", `${SERVICE}: ${account}`, "service", SERVICE, "account", account], {
    env,
    input: text,
    encoding: "utf8",
  });
  return done.status === 0;
}

export function remove(account, env) {
  return spawnSync("secret-tool", ["clear", "service", SERVICE, "account", account], { env }).status === 0;
}
