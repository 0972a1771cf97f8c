import { act, cleanup, render } from '@testing-library/preact';
import { useEffect } from 'preact/hooks';
import { afterEach, describe, expect, it } from 'vitest';
import { useCall } from '../src/lib/useCall.js';

// A call whose outcome the test decides: `settle.ok(value)` or `settle.fail(reason)`.
function pending() {
  const settle = {};
  const promise = new Promise((resolve, reject) => {
    settle.ok = resolve;
    settle.fail = reject;
  });
  return { send: () => promise, settle };
}

let call;
function Caller({ options }) {
  const own = useCall(options);
  useEffect(() => {
    call = own;
  });
  return (
    <p>
      {own.busy ? 'busy' : 'idle'}|{own.error}
    </p>
  );
}

afterEach(cleanup);

const shown = (container) => container.textContent;

describe('the error line as a call starts and ends', () => {
  it.each([
    ['empties it by default', undefined, 'busy|', 'idle|'],
    ['empties it when asked to', { emptiesError: true }, 'busy|', 'idle|'],
    ['leaves it without emptiesError', { emptiesError: false }, 'busy|earlier', 'idle|earlier'],
  ])('a call that succeeds %s', async (_, options, during, after) => {
    const { container } = render(<Caller options={options} />);
    act(() => call.setError('earlier'));
    const { send, settle } = pending();
    let result;
    act(() => {
      result = call.run(send, 'Failed');
    });
    expect(shown(container)).toBe(during);
    await act(async () => settle.ok(42));
    expect(await result).toEqual({ ok: true, value: 42 });
    expect(shown(container)).toBe(after);
  });

  it.each([
    ['the back end text', 'Config not found: api/dev', 'Config not found: api/dev'],
    ['the fallback for a failure that is not a text', new Error('bridge gone'), 'Failed to update property'],
  ])('a failure replaces the kept line with %s', async (_, reason, line) => {
    const { container } = render(<Caller options={{ emptiesError: false }} />);
    act(() => call.setError('earlier'));
    const { send, settle } = pending();
    let result;
    act(() => {
      result = call.run(send, 'Failed to update property');
    });
    await act(async () => settle.fail(reason));
    expect(await result).toEqual({ ok: false });
    expect(shown(container)).toBe(`idle|${line}`);
  });
});

describe('calls that overlap', () => {
  it('stay busy until the last has ended, whichever ends first', async () => {
    const { container } = render(<Caller />);
    const first = pending();
    const second = pending();
    act(() => {
      call.run(first.send, 'Failed');
      call.run(second.send, 'Failed');
    });
    await act(async () => second.settle.ok(2));
    expect(shown(container)).toBe('busy|');
    await act(async () => first.settle.fail('refused'));
    expect(shown(container)).toBe('idle|refused');
  });
});
