export declare const WEIGHT_SHIFT: number;
export declare const SUBSETS: string[];
export declare function woff2Tables(file: Buffer): { directoryEnd: number; stream: Buffer; tables: Map<string, Buffer> };
export declare function weightAxis(fvar: Buffer): { offsets: number[]; values: number[] };
export declare function shiftWeightAxis(file: Buffer, shift: number): Buffer;
export declare function sourcePath(subset: string): string;
export declare function lightTextPath(subset: string): string;
