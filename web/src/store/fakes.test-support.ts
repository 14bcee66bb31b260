// Fakes for the store's tests: a keyring behind the native command boundary and a local storage
// that fills up like the web view's.

export type Invoke = (command: string, args?: unknown) => Promise<unknown>;

/** The vault and secret commands over an in-memory keyring; failures are queued per command. */
export function fakeKeyring(initial: Record<string, string> = {}) {
  const items = new Map(Object.entries(initial));
  const calls: { command: string; args: Record<string, unknown> }[] = [];
  const failures = new Map<string, string[]>();

  const invoke: Invoke = async (command, args = {}) => {
    const input = args as Record<string, unknown>;
    calls.push({ command, args: input });
    const failure = failures.get(command)?.shift();
    if (failure !== undefined) throw failure;
    switch (command) {
      case "vault_read":
        return items.get("vault") ?? null;
      case "vault_write":
        items.set("vault", input.json as string);
        return null;
      case "secret_get":
        return items.get(input.key as string) ?? null;
      case "secret_delete":
        items.delete(input.key as string);
        return null;
      default:
        throw `unknown command ${command}`;
    }
  };

  return {
    items,
    calls,
    invoke,
    /** The next call of the command fails with the text. */
    failNext(command: string, text = "NoStorageAccess: the keyring is locked") {
      failures.set(command, [...(failures.get(command) ?? []), text]);
    },
    writes: () => calls.filter((c) => c.command === "vault_write").map((c) => c.args.json as string),
    commands: () => calls.map((c) => (c.command.startsWith("secret_") ? `${c.command} ${String(c.args.key)}` : c.command)),
  };
}

function quotaError(): DOMException {
  return new DOMException("The quota has been exceeded.", "QuotaExceededError");
}

/** A local storage holding at most `limit` characters of keys and values together. */
export class LimitedStorage implements Storage {
  private readonly entries = new Map<string, string>();
  constructor(public limit = Infinity) {}

  get length(): number {
    return this.entries.size;
  }
  used(): number {
    let total = 0;
    for (const [key, value] of this.entries) total += key.length + value.length;
    return total;
  }
  clear(): void {
    this.entries.clear();
  }
  getItem(key: string): string | null {
    return this.entries.get(key) ?? null;
  }
  key(index: number): string | null {
    return [...this.entries.keys()][index] ?? null;
  }
  removeItem(key: string): void {
    this.entries.delete(key);
  }
  setItem(key: string, value: string): void {
    const old = this.entries.get(key);
    const growth = key.length + value.length - (old === undefined ? 0 : key.length + old.length);
    if (this.used() + growth > this.limit) throw quotaError();
    this.entries.set(key, String(value));
  }
  [name: string]: unknown;
}

export function storageWith(values: Record<string, unknown>, limit?: number): LimitedStorage {
  const storage = new LimitedStorage(limit);
  for (const [key, value] of Object.entries(values))
    storage.setItem(key, typeof value === "string" ? value : JSON.stringify(value));
  return storage;
}
