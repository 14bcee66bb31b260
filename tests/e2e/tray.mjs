// The menu-bar menu of a running end-to-end session, reached as a desktop's status-icon host
// reaches it: the dbusmenu object the program exports on the session's bus.
import { spawnSync } from "node:child_process";

const MENU_PATH = "/org/ayatana/NotificationItem/korvane/Menu";

function gdbus(session, args) {
  const env = { ...process.env, DBUS_SESSION_BUS_ADDRESS: session.bus.address };
  const done = spawnSync("gdbus", ["call", "--session", ...args], { env, encoding: "utf8" });
  if (done.status !== 0) throw new Error(`gdbus ${args.join(" ")}: ${done.stderr}`);
  return done.stdout;
}

const bus = ["-d", "org.freedesktop.DBus", "-o", "/org/freedesktop/DBus", "-m"];

// The bus name of the session's Korvane process.
function programName(session) {
  const pid = session.browserPid();
  const names = gdbus(session, [...bus, "org.freedesktop.DBus.ListNames"]).match(/':[0-9.]+'/g) ?? [];
  for (const quoted of names) {
    const name = quoted.slice(1, -1);
    try {
      if (gdbus(session, [...bus, "org.freedesktop.DBus.GetConnectionUnixProcessID", name]).includes(`(uint32 ${pid},)`))
        return name;
    } catch {
      // The connection went away meanwhile.
    }
  }
  throw new Error("Korvane is not on the session's bus");
}

const layoutOf = (session, name) =>
  gdbus(session, ["-d", name, "-o", MENU_PATH, "-m", "com.canonical.dbusmenu.GetLayout", "0", "int32 -1", "@as []"]);

// Every label of the menu-bar menu, submenus included, in the menu's order.
export function trayLabels(session) {
  const layout = layoutOf(session, programName(session));
  return [...layout.matchAll(/'label': <'((?:[^'\\]|\\.)*)'>/g)].map((match) => match[1]);
}

// Chooses the menu item with that label, as a click on it in the menu-bar menu does.
export function clickTrayItem(session, label) {
  const name = programName(session);
  const layout = layoutOf(session, name);
  const escaped = label.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
  const id = new RegExp(`\\((\\d+), \\{[^{}]*'label': <'${escaped}'>`).exec(layout)?.[1];
  if (!id) throw new Error(`no menu item "${label}" in ${layout}`);
  gdbus(session, ["-d", name, "-o", MENU_PATH, "-m", "com.canonical.dbusmenu.Event", id, "clicked", "<int32 0>", "0"]);
}
