// Pages that hold typed text not yet saved say so here, so that a lock can tell the user
// what it dropped.

const holders = new Set();

/** Adds `holds` (true while its text is typed and unsaved); returns the function that takes it away. */
export function watchUnsavedText(holds) {
  holders.add(holds);
  return () => holders.delete(holds);
}

export const anyUnsavedText = () => [...holders].some((holds) => holds());
