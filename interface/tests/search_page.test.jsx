import { fireEvent, screen, waitFor, within } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { groupResults, highlight, valueText } from '../src/pages/search/results.js';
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
