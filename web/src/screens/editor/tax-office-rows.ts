// Filled from the revenue administration's list of tax office codes; see the note at the top of tax-offices.ts.
export const TAX_OFFICE_ROWS: readonly (readonly [code: string, name: string])[] = [];
