// What an agent client needs to reach Korvane's bridge program, for clients the agent set-up does
// not know: a configuration entry to paste, and the Claude Code command that adds it.

export const SERVER_NAME = "korvane";

/** Shown in the snippet while the bridge's own path is not known. */
export const DEFAULT_BRIDGE_PATH = "/Applications/Korvane.app/Contents/MacOS/korvane-mcp";

export function manualConfigJson(path: string): string {
  return JSON.stringify({ mcpServers: { [SERVER_NAME]: { args: [], command: path } } }, null, 2);
}

/** The path is single-quoted for a POSIX shell, so no character in it is ever interpreted. */
export function claudeAddCommand(path: string): string {
  return `claude mcp add --scope user ${SERVER_NAME} -- '${path.replaceAll("'", "'\\''")}'`;
}

export type BridgePathProblem = "translocated" | "volume";

// A bridge inside a quarantine copy or a mounted disk image disappears later, and every client
// pointed at it would break.
export function bridgePathProblem(path: string): BridgePathProblem | undefined {
  if (path.includes("/AppTranslocation/")) return "translocated";
  if (path.startsWith("/Volumes/")) return "volume";
  return undefined;
}
