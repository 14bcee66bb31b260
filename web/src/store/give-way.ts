// What may give way when the storage is full, asked in a fixed order. The store names no owner: each
// owner registers a step that frees some of its own stored data and says whether anything went, and a
// full write asks the steps in turn, each again while it still frees something, until the write fits.

/** Frees some room in the storage; true when something went, so the write is worth trying again. */
export type GiveWay = (storage: Storage) => boolean;

interface Entry {
  order: number;
  giveWay: GiveWay;
}

const entries: Entry[] = [];

/**
 * Registers a step that may give way; a lower order is asked first, whatever the order in which the
 * owners' modules were loaded. Gives the step's removal.
 */
export function registerGiveWay(order: number, giveWay: GiveWay): () => void {
  const entry = { order, giveWay };
  const at = entries.findIndex((other) => other.order > order);
  entries.splice(at < 0 ? entries.length : at, 0, entry);
  return () => {
    const index = entries.indexOf(entry);
    if (index >= 0) entries.splice(index, 1);
  };
}

/** The registered steps, first to give way first. */
export function giveWaySteps(): readonly GiveWay[] {
  return entries.map((entry) => entry.giveWay);
}
