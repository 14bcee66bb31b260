// The documents of a portal invoice and the toasts that report a saved file.
export * from "./documents.ts";
export * from "./toasts.tsx";
