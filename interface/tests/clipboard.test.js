import { afterEach, describe, expect, it, vi } from 'vitest';
import { clearCopiedText, copyText } from '../src/lib/clipboard.js';
import { installClipboard, removeClipboard } from './bridge_stub.js';

afterEach(() => {
  removeClipboard();
  delete navigator.clipboard;
});

describe('the clipboard', () => {
  it("copies through the window's handler, never through the web view's clipboard", async () => {
    const engine = { writeText: vi.fn(() => Promise.resolve()), readText: vi.fn() };
    Object.defineProperty(navigator, 'clipboard', { value: engine, configurable: true });
    const handler = installClipboard();
    await copyText('s3cret');
    await copyText(8080);
    expect(handler.postMessage.mock.calls).toEqual([['s3cret'], ['8080']]);
    expect(engine.writeText).not.toHaveBeenCalled();
    expect(engine.readText).not.toHaveBeenCalled();
  });

  it('a copy the window refuses, or a window without the handler, rejects', async () => {
    installClipboard(() => {
      throw new Error('The clipboard is not available for this page');
    });
    await expect(copyText('x')).rejects.toThrow('not available for this page');
    removeClipboard();
    await expect(copyText('x')).rejects.toThrow('Clipboard is not available');
  });

  it('clearing asks the window to clear what it copied, and a refusal goes unnoticed', async () => {
    const handler = installClipboard(() => {
      throw new Error('refused');
    });
    clearCopiedText();
    expect(handler.postMessage.mock.calls).toEqual([[null]]);
    await expect(handler.postMessage.mock.results[0].value).rejects.toThrow('refused');
    removeClipboard();
    expect(() => clearCopiedText()).not.toThrow();
  });
});
