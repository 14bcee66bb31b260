import { invoke } from "./index.ts";

export const getVersion = () => invoke<string>("app/version");
export const getName = () => invoke<string>("app/name");

export const openUrl = (url: string) => invoke<null>("opener/open_url", { url });
export const openPath = (path: string) => invoke<null>("opener/open_path", { path });
export const revealItemInDir = (path: string) => invoke<null>("opener/reveal_item_in_dir", { path });

/** Restarts the program (after an installed update). */
export const relaunch = () => invoke<null>("process/restart");
