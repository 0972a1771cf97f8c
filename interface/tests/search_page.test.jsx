import { fireEvent, screen, waitFor, within } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { HITS_PER_SLICE } from '../src/pages/search/SearchPage.jsx';
import { firstHits, groupResults, highlight, valueText } from '../src/pages/search/results.js';
import { type, unlockedAt } from './app_harness.jsx';
import { removeBridge } from './bridge_stub.js';

const hit = (project, environment, key, value = 1) => ({ project, environment, key, value });

describe('grouping', () => {
  it('opens a group per project and environment pair where it first occurs, keeping reply order inside', () => {
    const results = [
      hit('api', 'dev', 'a'),
      hit('api', 'prod', 'b'),
      hit('web', 'dev', 'c'),
      hit('api', 'dev', 'd'),
      hit('api', 'prod', 'e'),
    ];
    expect(
      groupResults(results).map((group) => [group.project, group.environment, group.hits.map((h) => h.key)]),
    ).toEqual([
      ['api', 'dev', ['a', 'd']],
      ['api', 'prod', ['b', 'e']],
      ['web', 'dev', ['c']],
    ]);
  });

  it('gives no groups for no results', () => {
    expect(groupResults([])).toEqual([]);
  });
});

describe('the first hits to draw', () => {
  const groups = groupResults([
    hit('api', 'dev', 'a'),
    hit('api', 'dev', 'b'),
    hit('api', 'dev', 'c'),
    hit('web', 'dev', 'd'),
    hit('web', 'prod', 'e'),
  ]);
  const keys = (shown) => [
    shown.groups.map((group) => `${group.id} ${group.hits.map((h) => h.key).join('')}`),
    shown.more,
  ];

  it.each([
    [0, [[], true]],
    [1, [['api/dev a'], true]],
    [3, [['api/dev abc'], true]],
    [4, [['api/dev abc', 'web/dev d'], true]],
    [5, [['api/dev abc', 'web/dev d', 'web/prod e'], false]],
    [200, [['api/dev abc', 'web/dev d', 'web/prod e'], false]],
  ])('%i hits: %j', (limit, expected) => {
    expect(keys(firstHits(groups, limit))).toEqual(expected);
  });

  it('keeps whole groups as they are and no hits for no results', () => {
    expect(firstHits(groups, 4).groups[0]).toBe(groups[0]);
    expect(firstHits([], HITS_PER_SLICE)).toEqual({ groups: [], more: false });
  });
});

describe('highlight', () => {
  it.each([
    ['Db:ConnectionString', 'connection', ['Db:', 'Connection', 'String']],
    ['Db:ConnectionString', 'CONN', ['Db:', 'Conn', 'ectionString']],
    ['Key:Key', 'key', ['', 'Key', ':Key']],
    ['Db:ConnectionString', ' conn', null],
    ['Db:Connection String', ' str', ['Db:Connection', ' Str', 'ing']],
    ['Db:ConnectionString', 'secret', null],
    ['Db:ConnectionString', '', null],
  ])('%j with %j gives %j', (path, content, parts) => {
    expect(highlight(path, content)).toEqual(parts);
  });
});

describe('value text', () => {
  it.each([
    ['abc', '"abc"'],
    ['say "hi"\\n', '"say "hi"\\n"'],
    ['', '""'],
    [5, '5'],
    [2.5, '2.5'],
    [true, 'true'],
    [null, 'null'],
    [[1, 'a', { b: null }], '[1,"a",{"b":null}]'],
    [{ x: [1] }, '{"x":[1]}'],
  ])('%j shows as %s', (value, text) => {
    expect(valueText(value)).toBe(text);
  });
});

describe('the Search page', () => {
  beforeEach(() => localStorage.clear());
  afterEach(removeBridge);

  const field = () =>
    screen.getByPlaceholderText('Search property names across all configs... (e.g. ConnectionString, ClientId)');
  // The side bar has a "Search" button too.
  const searchButton = () =>
    within(document.querySelector('aside').nextElementSibling).getByRole('button', { name: 'Search' });

  it('focuses the field, sends the text trimmed, and marks hits with the untrimmed field content', async () => {
    const calls = await unlockedAt('viewer', '/search', {
      table: { search_configs: [hit('api', 'dev', 'Db:Connection', 'x'), hit('api', 'dev', 'Db:Timeout', 30)] },
    });
    await waitFor(() => expect(document.activeElement).toBe(field()));
    type(field(), '  db ');
    fireEvent.keyDown(field(), { key: 'Enter' });
    await screen.findByText('"x"');
    expect(calls.filter((c) => c.command === 'search_configs').map((c) => c.args)).toEqual([{ query: 'db' }]);
    expect(document.querySelectorAll('mark')).toHaveLength(0);
    type(field(), 'TIME');
    expect([...document.querySelectorAll('mark')].map((m) => m.textContent)).toEqual(['Time']);
    expect(screen.getByText('30')).toBeTruthy();
  });

  it('draws a large reply a slice at a time as its end comes near the view, never with the no-result lines', async () => {
    // The page's observer of its end marker, answered by hand as a scroll would.
    const observers = [];
    vi.stubGlobal(
      'IntersectionObserver',
      class {
        constructor(report) {
          this.report = report;
          this.targets = [];
          observers.push(this);
        }
        observe(target) {
          this.targets.push(target);
        }
        disconnect() {
          this.targets = [];
        }
      },
    );
    const watching = () => observers.filter((observer) => observer.targets.length > 0 && !observer.reported);
    // Drawing hundreds of rows in the test's document takes long on a loaded machine.
    const drawn = { timeout: 20000 };
    const comeNear = async () => {
      await waitFor(() => expect(watching()).toHaveLength(1), drawn);
      const [observer] = watching();
      observer.reported = true;
      observer.report(observer.targets.map((target) => ({ target, isIntersecting: true })));
    };
    try {
      const many = [
        ...Array.from({ length: 450 }, (_, i) => hit('api', 'dev', `Key${i}`, i)),
        ...Array.from({ length: 50 }, (_, i) => hit('web', 'prod', `Key${i}`, i)),
      ];
      await unlockedAt('viewer', '/search', { table: { search_configs: () => [...many] } });
      type(field(), 'key');
      fireEvent.click(searchButton());
      const hitRows = () => document.querySelectorAll('.font-mono > div').length;
      await waitFor(() => expect(hitRows()).toBe(HITS_PER_SLICE), drawn);
      expect(screen.queryByText(/No properties matching/)).toBeNull();
      await comeNear();
      await waitFor(() => expect(hitRows()).toBe(2 * HITS_PER_SLICE), drawn);
      await comeNear();
      await waitFor(() => expect(hitRows()).toBe(500), drawn);
      expect(document.querySelectorAll('section')).toHaveLength(2);
      await waitFor(() => expect(watching()).toHaveLength(0), drawn);
      // A new search starts again from one slice.
      fireEvent.click(searchButton());
      await waitFor(() => expect(hitRows()).toBe(HITS_PER_SLICE), drawn);
    } finally {
      vi.unstubAllGlobals();
    }
  }, 60000);

  it('keeps the button disabled and Enter idle for a text of spaces', async () => {
    const calls = await unlockedAt('viewer', '/search', { table: { search_configs: [] } });
    type(field(), '   ');
    expect(searchButton().disabled).toBe(true);
    fireEvent.keyDown(field(), { key: 'Enter' });
    expect(calls.some((c) => c.command === 'search_configs')).toBe(false);
  });

  it('shows the no-result lines after a search without hits, following the field as it is typed', async () => {
    await unlockedAt('viewer', '/search', { table: { search_configs: [] } });
    type(field(), 'nothing');
    fireEvent.click(searchButton());
    await screen.findByText('No properties matching "nothing"');
    expect(screen.getByText('Try a partial name like "Key", "Connection", or "Secret"')).toBeTruthy();
    type(field(), 'nothing here ');
    expect(screen.getByText('No properties matching "nothing here "')).toBeTruthy();
  });

  it('shows nothing for a failure before any success, and the no-result lines for one after', async () => {
    let fail = true;
    await unlockedAt('viewer', '/search', {
      table: {
        search_configs: () => {
          if (fail) throw 'Access denied: Vault is locked';
          return [hit('api', 'dev', 'Key')];
        },
      },
    });
    type(field(), 'key');
    fireEvent.click(searchButton());
    await waitFor(() => expect(searchButton().disabled).toBe(false));
    expect(screen.queryByText(/No properties matching/)).toBeNull();
    expect(screen.queryByRole('alert')).toBeNull();

    fail = false;
    fireEvent.click(searchButton());
    await screen.findByText('Key');
    fail = true;
    fireEvent.click(searchButton());
    await screen.findByText('No properties matching "key"');
    expect(screen.queryByText('Key')).toBeNull();
  });
});
