export * from "./fields.ts";
export * from "./logo.ts";
export * from "./edit.ts";
