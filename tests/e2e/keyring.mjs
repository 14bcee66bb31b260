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

// A Secret Service that takes every call and answers none, as a keyring that waits on an unlock
// prompt nobody sees, or one slow to start: a bare D-Bus client that owns the service's name and
// never reads its messages. stop() drops the connection; the bus then fails every call it held.
export async function startSilentSecretService(env) {
  const socket = await connectBus(env.DBUS_SESSION_BUS_ADDRESS);
  const dbus = { path: "/org/freedesktop/DBus", iface: "org.freedesktop.DBus", dest: "org.freedesktop.DBus" };
  socket.write(methodCall(1, { ...dbus, member: "Hello" }));
  // Flag 4: fail rather than queue behind an owner already there.
  socket.write(methodCall(2, { ...dbus, member: "RequestName", signature: "su", body: (w) => w.string(NAME).uint32(4) }));
  socket.pause();
  for (let waited = 0; ; waited += 50) {
    const owner = gdbus(env, ["-d", dbus.dest, "-o", dbus.path, "-m", "org.freedesktop.DBus.GetNameOwner", NAME]);
    if (owner.status === 0) break;
    if (waited > 5000) {
      socket.destroy();
      throw new Error(`the silent Secret Service did not get its name: ${owner.stderr}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return { stop: () => socket.destroy() };
}

const NAME = "org.freedesktop.secrets";

async function connectBus(address) {
  const { createConnection } = await import("node:net");
  const keys = Object.fromEntries(address.replace(/^unix:/u, "").split(";")[0].split(",").map((kv) => kv.split("=")));
  const path = keys.path ?? (keys.abstract !== undefined ? `\0${keys.abstract}` : undefined);
  if (path === undefined) throw new Error(`a bus address this helper cannot reach: ${address}`);
  const socket = createConnection(path);
  await new Promise((resolve, reject) => socket.once("connect", resolve).once("error", reject));
  const uid = Buffer.from(String(process.getuid())).toString("hex");
  socket.write(`\0AUTH EXTERNAL ${uid}\r\n`);
  const reply = await new Promise((resolve) => socket.once("data", (data) => resolve(data.toString("latin1"))));
  if (!reply.startsWith("OK")) throw new Error(`the bus refused the helper: ${reply}`);
  socket.write("BEGIN\r\n");
  return socket;
}

// D-Bus wire format, little-endian, aligned from the start of the message.
class Writer {
  constructor(start = 0) {
    this.bytes = [];
    this.start = start;
  }
  get offset() {
    return this.start + this.bytes.length;
  }
  align(n) {
    while (this.offset % n !== 0) this.bytes.push(0);
    return this;
  }
  byte(value) {
    this.bytes.push(value);
    return this;
  }
  uint32(value) {
    this.align(4);
    this.bytes.push(value & 0xff, (value >>> 8) & 0xff, (value >>> 16) & 0xff, (value >>> 24) & 0xff);
    return this;
  }
  string(text) {
    const utf8 = Buffer.from(text, "utf8");
    this.uint32(utf8.length);
    this.bytes.push(...utf8, 0);
    return this;
  }
  signature(text) {
    this.bytes.push(text.length, ...Buffer.from(text, "latin1"), 0);
    return this;
  }
}

function methodCall(serial, { path, iface, member, dest, signature, body }) {
  const payload = new Writer();
  body?.(payload);
  // The fixed part and the fields' array length take 16 bytes, so the fields start aligned to 8.
  const fields = new Writer(16);
  const field = (code, type, write) => {
    fields.align(8).byte(code).signature(type);
    write(fields);
  };
  field(1, "o", (w) => w.string(path));
  field(2, "s", (w) => w.string(iface));
  field(3, "s", (w) => w.string(member));
  field(6, "s", (w) => w.string(dest));
  if (signature) field(8, "g", (w) => w.signature(signature));
  const fieldsLength = fields.bytes.length;
  fields.align(8);
  const head = new Writer().byte(0x6c).byte(1).byte(0).byte(1).uint32(payload.bytes.length).uint32(serial).uint32(fieldsLength);
  return Buffer.from([...head.bytes, ...fields.bytes, ...payload.bytes]);
}
