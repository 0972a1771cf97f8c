import { fireEvent, screen, waitFor, within } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { groupResults, highlight, resultRows, valueText } from '../src/pages/search/results.js';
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

describe('the rows of the results', () => {
  // Each row as its kind and what it holds; a hit with "(" when it opens its group's box
  // and ")" when it closes it.
  const outline = (results) =>
    resultRows(groupResults(results)).map((row) => {
      if (row.kind === 'group') return `group ${row.group.id}`;
      if (row.kind === 'hit') return `${row.first ? '(' : ''}${row.hit.key}${row.last ? ')' : ''}`;
      return row.kind;
    });

  it.each([
    ['no results, no rows', [], []],
    ['one hit: its heading and a box of one row', [hit('api', 'dev', 'a')], ['group api/dev', '(a)']],
    [
      'the hits of a pair under one heading, in reply order',
      [hit('api', 'dev', 'a'), hit('api', 'dev', 'b'), hit('api', 'dev', 'c')],
      ['group api/dev', '(a', 'b', 'c)'],
    ],
    [
      'groups in the order their pairs first occur, a gap between two',
      [hit('api', 'dev', 'a'), hit('web', 'dev', 'b'), hit('api', 'dev', 'c'), hit('api', 'prod', 'd')],
      ['group api/dev', '(a', 'c)', 'gap', 'group web/dev', '(b)', 'gap', 'group api/prod', '(d)'],
    ],
  ])('%s', (_, results, expected) => {
    expect(outline(results)).toEqual(expected);
  });

  it('holds the hits as the reply gave them', () => {
    const results = [hit('api', 'dev', 'a', [1, 'x']), hit('api', 'dev', 'b', null)];
    expect(resultRows(groupResults(results)).flatMap((row) => (row.kind === 'hit' ? [row.hit] : []))).toEqual(results);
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

  it('draws a large reply in a list of its full length, only the rows in view, the end when scrolled to', async () => {
    const many = [
      ...Array.from({ length: 450 }, (_, i) => hit('api', 'dev', `Key${i}`, i)),
      ...Array.from({ length: 50 }, (_, i) => hit('web', 'prod', `Key${i}`, i)),
    ];
    let reply = many;
    await unlockedAt('viewer', '/search', { table: { search_configs: () => [...reply] } });
    type(field(), 'key');
    fireEvent.click(searchButton());
    const box = await screen.findByLabelText('Search results');
    const drawn = () => [...box.querySelectorAll('[data-row]')];
    const row = Number.parseFloat(drawn()[0].style.height) * 16;
    // 2 headings, a gap and 500 hits.
    expect(box.firstElementChild.style.height).toBe(`${503 * row}px`);
    expect(drawn().length).toBeLessThan(60);
    expect(screen.queryByText(/No properties matching/)).toBeNull();
    expect(drawn()[0].textContent).toBe('api/Dev');

    Object.defineProperty(box, 'clientHeight', { value: 10 * row, configurable: true });
    const scrollTo = (index) => {
      box.scrollTop = index * row;
      fireEvent.scroll(box);
      return drawn().map((element) => [Number(element.dataset.row), element.textContent]);
    };
    // Rows 449 and 450 hold api's last hits, 451 the gap, 452 web's heading.
    expect(scrollTo(450).slice(6, 12)).toEqual([
      [448, 'Key447=447'],
      [449, 'Key448=448'],
      [450, 'Key449=449'],
      [451, ''],
      [452, 'web/Prod'],
      [453, 'Key0=0'],
    ]);
    const end = scrollTo(493);
    expect(end.at(-1)).toEqual([502, 'Key49=49']);
    expect(end.length).toBeLessThan(30);

    // A new reply replaces the list and is shown from its top.
    reply = many.slice(0, 3);
    fireEvent.click(searchButton());
    await waitFor(() => expect(box.firstElementChild.style.height).toBe(`${4 * row}px`));
    expect(box.scrollTop).toBe(0);
    expect(drawn().map((element) => element.textContent)).toEqual(['api/Dev', 'Key0=0', 'Key1=1', 'Key2=2']);
  });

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
