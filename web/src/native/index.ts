// The door to the native side: the framework's command call, event subscription and in-application
// test, and one wrapper per command of the shell, the vault and the documents.
export {
  invoke as invokeCommand,
  isDesktopApp,
  listen as listenEvent,
  type InvokeOptions,
  type NativeEvent,
  type UnlistenFn,
} from "@korvane/framework";
export * from "./commands.ts";
export * from "./documents.ts";
export * from "./navigate.ts";
export * from "./save-file.ts";
