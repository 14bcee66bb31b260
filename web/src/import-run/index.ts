export { CandidateList, type CandidateListProps, type CandidateRow } from "./candidate-list.tsx";
export { ImportDialog, addChosenRecords, type ImportDialogProps } from "./import-dialog.tsx";
export { useImportRun } from "./use-import-run.ts";
export { importAccountApi, testGibConnection } from "./portal-calls.ts";
export { ImportFromGIBProvider, useImportFromGIB } from "./provider.tsx";
export { createImportRunRegistry, importRuns, type ImportRun, type ImportRunRegistry } from "./registry.ts";
export { IMPORT_TOAST_ID, importPeriodHint, importProgressLabel } from "./texts.ts";
