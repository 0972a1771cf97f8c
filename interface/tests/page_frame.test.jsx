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

  it.each([undefined, '65rem', 'undefined'])('refuses the width %j instead of writing a stray class', (width) => {
    expect(() => render(<PageFrame title="T" maxWidth={width} />)).toThrow(`no content width ${width}`);
  });
});
