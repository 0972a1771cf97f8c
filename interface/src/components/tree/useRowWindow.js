import { useCallback, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { rowWindow, scrollTopShowing } from './rowWindow.js';

function remToPx(rem) {
  const rootSize = parseFloat(globalThis.getComputedStyle?.(document.documentElement).fontSize ?? '');
  return (rootSize > 0 ? rootSize : 16) * rem;
}

const sameWindow = (a, b) => a.start === b.start && a.end === b.end;

/**
 * The window of a list of `count` rows, each `rowRem` high, that a scroll box shows.
 * Give the box `boxRef` and `follow` as its scroll handler, the list inside it `listStyle`,
 * and draw rows [start, end), each in an element with `data-row` set to its index.
 * `focusRow(index, selector)` scrolls a row into view, draws it and focuses the element
 * of that row that `selector` names.
 */
export function useRowWindow(count, rowRem) {
  const boxRef = useRef(null);
  const rowHeight = useMemo(() => remToPx(rowRem), [rowRem]);
  const [view, setView] = useState({ top: 0, height: 0 });
  const countRef = useRef(count);
  useLayoutEffect(() => {
    countRef.current = count;
  });
  const pendingFocusRef = useRef(null);

  // Redraws only when the scroll or a resize moves the window of drawn rows.
  const follow = useCallback(() => {
    const element = boxRef.current;
    if (!element) return;
    const next = { top: element.scrollTop, height: element.clientHeight };
    setView((last) =>
      sameWindow(
        rowWindow(countRef.current, rowHeight, last.top, last.height),
        rowWindow(countRef.current, rowHeight, next.top, next.height),
      )
        ? last
        : next,
    );
  }, [rowHeight]);
  useLayoutEffect(() => {
    follow();
    if (typeof ResizeObserver === 'undefined' || !boxRef.current) return undefined;
    const observer = new ResizeObserver(follow);
    observer.observe(boxRef.current);
    return () => observer.disconnect();
  }, [follow]);

  useLayoutEffect(() => {
    const pending = pendingFocusRef.current;
    if (pending === null) return;
    pendingFocusRef.current = null;
    boxRef.current?.querySelector(`[data-row="${pending.index}"] ${pending.selector}`)?.focus();
  });

  const focusRow = useCallback(
    (index, selector) => {
      const element = boxRef.current;
      if (!element) return;
      element.scrollTop = scrollTopShowing(index, rowHeight, element.scrollTop, element.clientHeight);
      pendingFocusRef.current = { index, selector };
      // A new object, so that the rows are drawn (and the focus given) even when the window stays.
      setView({ top: element.scrollTop, height: element.clientHeight });
    },
    [rowHeight],
  );

  // Back to the top, for a list that is replaced by another.
  const toTop = useCallback(() => {
    const element = boxRef.current;
    if (element) element.scrollTop = 0;
    setView((last) => (last.top === 0 ? last : { top: 0, height: last.height }));
  }, []);

  const { start, end } = rowWindow(count, rowHeight, view.top, view.height);
  const listStyle = { boxSizing: 'border-box', height: `${count * rowHeight}px`, paddingTop: `${start * rowHeight}px` };
  return { boxRef, follow, start, end, listStyle, focusRow, toTop };
}
