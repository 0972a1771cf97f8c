import { cleanup, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import { PageFrame } from '../src/layout/PageFrame.jsx';

afterEach(cleanup);

describe('PageFrame', () => {
  it.each([
    ['64rem', 'max-w-5xl'],
    ['42rem', 'max-w-2xl'],
  ])('a content width of %s is drawn as %s', (width, expected) => {
    render(
      <PageFrame title="T" maxWidth={width}>
        body
      </PageFrame>,
    );
    expect(screen.getByText('body').className).toContain(expected);
  });

  it.each([
    [false, ['p-6', 'max-w-5xl'], ['flex-1', 'overflow-y-auto', 'min-w-0', 'h-full']],
    [
      true,
      ['p-6', 'max-w-5xl', 'flex-1', 'min-h-0', 'flex', 'flex-col'],
      ['flex-1', 'overflow-y-auto', 'min-w-0', 'h-full', 'flex', 'flex-col'],
    ],
  ])('with fill %s the content is a column taking the height the frame leaves it', (fill, content, frame) => {
    render(
      <PageFrame title="T" maxWidth="64rem" fill={fill}>
        body
      </PageFrame>,
    );
    const body = screen.getByText('body');
    expect(body.className.split(' ').sort()).toEqual([...content].sort());
    expect(body.parentElement.className.split(' ').sort()).toEqual([...frame].sort());
  });

  it.each([undefined, '65rem', 'undefined'])('refuses the width %j instead of writing a stray class', (width) => {
    expect(() => render(<PageFrame title="T" maxWidth={width} />)).toThrow(`no content width ${width}`);
  });
});
