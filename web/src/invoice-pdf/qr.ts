// The portal's QR code as a vector drawing: one rectangle per horizontal run of dark modules, so the
// PDF stays small and sharp at any zoom.
import QRCode from "qrcode";

export interface QrRun {
  x: number;
  y: number;
  width: number;
}

export interface QrDrawing {
  /** Modules per side; the drawing's coordinate box is this square, with no quiet zone. */
  size: number;
  runs: QrRun[];
}

export function qrDrawing(value: string): QrDrawing {
  const { modules } = QRCode.create(value, { errorCorrectionLevel: "M" });
  const { size, data } = modules;
  const runs: QrRun[] = [];
  for (let y = 0; y < size; y++) {
    let x = 0;
    while (x < size) {
      if (!data[y * size + x]) {
        x++;
        continue;
      }
      const start = x;
      while (x < size && data[y * size + x]) x++;
      runs.push({ x: start, y, width: x - start });
    }
  }
  return { size, runs };
}
