// Which rows of a list of fixed-height rows a scroll box shows, with a margin on each side
// so that a short scroll or a focus moving on finds its row drawn already.

export const MARGIN_ROWS = 8;

// Before the box has a height (not yet laid out), as many rows as a tall window shows.
export const UNMEASURED_HEIGHT = 1200;

/** The rows [start, end) to draw for a box scrolled to `scrollTop` showing `height` pixels. */
export function rowWindow(count, rowHeight, scrollTop, height) {
  const shown = height > 0 ? height : UNMEASURED_HEIGHT;
  const first = Math.floor(Math.max(0, scrollTop) / rowHeight);
  const last = Math.ceil((Math.max(0, scrollTop) + shown) / rowHeight);
  const start = Math.max(0, Math.min(first, count) - MARGIN_ROWS);
  const end = Math.min(count, last + MARGIN_ROWS);
  return { start, end: Math.max(start, end) };
}

/** The scroll position that brings row `index` fully into view, moving as little as it can. */
export function scrollTopShowing(index, rowHeight, scrollTop, height) {
  const top = index * rowHeight;
  if (top < scrollTop) return top;
  if (top + rowHeight > scrollTop + height) return top + rowHeight - height;
  return scrollTop;
}
