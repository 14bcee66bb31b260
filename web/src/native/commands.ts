// Plain wrappers of the native commands of the shell and the vault. A rejection carries the
// command's error text unchanged: the callers decide what a failure means.
import { invoke } from "@korvane/framework";

/** The vault document text, or null when the keyring holds none. */
export const readVault = () => invoke<string | null>("vault_read");

export const writeVault = async (json: string): Promise<void> => {
  await invoke("vault_write", { json });
};

/** A keyring item of earlier versions, or null when there is no such item. */
export const getKeychainSecret = (key: string) => invoke<string | null>("secret_get", { key });

export const deleteKeychainSecret = async (key: string): Promise<void> => {
  await invoke("secret_delete", { key });
};

/** True when the native side took the close over and keeps running with the window hidden. */
export const requestWindowClose = async (): Promise<boolean> =>
  (await invoke<boolean>("window_close_requested")) === true;

export const quitReady = async (): Promise<void> => {
  await invoke("quit_ready");
};
