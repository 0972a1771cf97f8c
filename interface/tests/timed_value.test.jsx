import { act, cleanup, render } from '@testing-library/preact';
import { useEffect } from 'preact/hooks';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useTimedValue } from '../src/lib/useTimedValue.js';

let show;
function Notice() {
  const [notice, setNotice] = useTimedValue('', 4000);
  useEffect(() => {
    show = setNotice;
  }, [setNotice]);
  return <p>{notice}</p>;
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('the notice timer', () => {
  it('empties the notice 4 seconds after it is set', () => {
    const { container } = render(<Notice />);
    act(() => show('Exported to /tmp/a.json'));
    act(() => vi.advanceTimersByTime(3999));
    expect(container.textContent).toBe('Exported to /tmp/a.json');
    act(() => vi.advanceTimersByTime(1));
    expect(container.textContent).toBe('');
  });

  it("the first notice's timer also empties a second one set within 4 seconds", () => {
    const { container } = render(<Notice />);
    act(() => show('first'));
    act(() => vi.advanceTimersByTime(3000));
    act(() => show('second'));
    act(() => vi.advanceTimersByTime(1000));
    expect(container.textContent).toBe('');
  });

  it('leaves no timer running once the page is gone', () => {
    render(<Notice />);
    act(() => show('first'));
    cleanup();
    expect(vi.getTimerCount()).toBe(0);
  });
});
