export * from "./fields.ts";
export * from "./logo.ts";
