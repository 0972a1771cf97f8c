import { fireEvent, screen, waitFor } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { unlockedAt } from './app_harness.jsx';
import { installClipboard, removeBridge, removeClipboard, replyOf } from './bridge_stub.js';

const projects = [{ name: 'Billing', environments: [{ name: 'prod', property_count: 3 }] }];
const address = '/configs?project=Billing&env=prod';

// The stored configuration as the back end writes it: numbers beyond a double's precision included.
const storedText = (updatedAt = '2026-12-01T10:00:00Z') =>
  `{"project":"Billing","environment":"prod","data":{"big":12345678901234567890,"list":[-98765432109876543210,1.5E+300],"rate":0.1000000000000000055511},"property_count":3,"updated_at":"${updatedAt}"}`;
const exactText =
  '{\n  "big": 12345678901234567890,\n  "list": [\n    -98765432109876543210,\n    1.5E+300\n  ],\n  "rate": 0.1000000000000000055511\n}';

let clipboard;
beforeEach(() => {
  localStorage.clear();
  clipboard = installClipboard();
});
afterEach(() => {
  removeBridge();
  removeClipboard();
});

async function shownPage(table = {}) {
  const calls = await unlockedAt('admin', address, {
    projects,
    table: { get_config: () => replyOf(storedText()), ...table },
  });
  await screen.findByText('3 properties');
  return calls;
}

const area = () => screen.getByLabelText('Configuration JSON');
const openAdvanced = async () => {
  fireEvent.click(screen.getByRole('button', { name: 'Advanced' }));
  return area();
};
const sentRaw = (calls) => calls.filter((call) => call.command === 'update_config_raw').map((call) => call.args);

describe('numbers written out exactly', () => {
  it("Advanced Edit's text and Copy all hold each number as the back end sent it", async () => {
    await shownPage();
    fireEvent.click(screen.getByTitle('Copy all as JSON'));
    await waitFor(() => expect(clipboard.postMessage).toHaveBeenCalledWith(exactText));
    expect((await openAdvanced()).value).toBe(exactText);
  });

  it('a save without a change sends the same numbers', async () => {
    const calls = await shownPage({ update_config_raw: () => replyOf(storedText('2026-12-02T10:00:00Z')) });
    await openAdvanced();
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(screen.queryByLabelText('Configuration JSON')).toBeNull());
    expect(sentRaw(calls).map((args) => args.jsonContent)).toEqual([exactText]);
  });
});

describe('a leaf as the back end sent it', () => {
  const leafText =
    '{"project":"Billing","environment":"prod","data":{"id":12345678901234567891,"list":[9007199254740993,1],"deep":{"n":-1.50E+300}},"property_count":3,"updated_at":"2026-12-01T10:00:00Z"}';
  const leafPage = (table = {}) => shownPage({ get_config: () => replyOf(leafText), ...table });
  const rowButton = (label, title) =>
    screen
      .getAllByText(label)
      .map((key) => key.closest('[tabindex]').querySelector(`[title="${title}"]`))
      .find(Boolean);

  it.each([
    ['id', '12345678901234567891'],
    ['0', '9007199254740993'],
  ])('Copy value of %s copies %s', async (key, expected) => {
    await leafPage();
    fireEvent.click(rowButton(key, 'Copy value'));
    await waitFor(() => expect(clipboard.postMessage).toHaveBeenCalledWith(expected));
  });

  it.each([
    ['id', 'id', '12345678901234567891'],
    ['0', 'list:0', '9007199254740993'],
  ])('Edit of %s starts with the number as sent, and saving it unchanged sends that', async (key, keyPath, text) => {
    const calls = await leafPage({ update_property: () => replyOf(leafText) });
    fireEvent.click(rowButton(key, 'Edit value'));
    expect(screen.getByLabelText('New value').value).toBe(text);
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(calls.some((call) => call.command === 'update_property')).toBe(true));
    expect(calls.find((call) => call.command === 'update_property').args).toEqual({
      project: 'Billing',
      environment: 'prod',
      propertyKey: keyPath,
      newValue: text,
    });
  });
});

describe('a document text that cannot be written out', () => {
  // A reply whose kept text is cut short: the page cannot write the document out from it.
  const brokenReply = () => {
    const reply = JSON.parse(storedText());
    Object.defineProperty(reply, Symbol.for('tavrenok.replyText'), { value: storedText().slice(0, 60) });
    return reply;
  };

  it.each([
    ['Advanced', () => screen.getByRole('button', { name: 'Advanced' })],
    ['Copy all', () => screen.getByTitle('Copy all as JSON')],
    ['Export', () => screen.getByTitle('Export — choose folder and filename')],
    ['Download', () => screen.getByRole('button', { name: 'Download' })],
  ])('%s says so in the error line', async (_, button) => {
    await shownPage({ get_config: brokenReply });
    fireEvent.click(button());
    expect((await screen.findByRole('alert')).textContent).toBe("Unable to write out the config's JSON text");
    expect(screen.queryByLabelText('Configuration JSON')).toBeNull();
    expect(clipboard.postMessage).not.toHaveBeenCalled();
  });

  it('a clipboard that refuses Copy all says so', async () => {
    clipboard = installClipboard(() => {
      throw new Error('refused');
    });
    await shownPage();
    fireEvent.click(screen.getByTitle('Copy all as JSON'));
    expect((await screen.findByRole('alert')).textContent).toBe('Unable to copy to the clipboard');
  });
});

describe('the Advanced Edit text as typed', () => {
  const typeInto = (field, text) => fireEvent.input(field, { target: { value: text } });
  const typed = '{"typed": 1}';

  it('stays through a refresh and is what Save sends', async () => {
    const calls = await shownPage({ update_config_raw: () => replyOf(storedText('2026-12-02T10:00:00Z')) });
    typeInto(await openAdvanced(), typed);
    fireEvent.click(screen.getByTitle('Refresh'));
    await waitFor(() => expect(calls.filter((call) => call.command === 'get_config')).toHaveLength(2));
    await screen.findByText('3 properties');
    expect(area().value).toBe(typed);
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(sentRaw(calls)).toHaveLength(1));
    expect(sentRaw(calls)[0].jsonContent).toBe(typed);
  });

  it('stays hidden with another project and shows again for its configuration', async () => {
    const two = [...projects, { name: 'api', environments: [{ name: 'dev', property_count: 1 }] }];
    const calls = await unlockedAt('admin', address, {
      projects: two,
      table: {
        get_config: ({ project }) =>
          project === 'api'
            ? replyOf('{"data":{"a":1},"property_count":1,"updated_at":"2026-12-01T10:00:00Z"}')
            : replyOf(storedText()),
      },
    });
    await screen.findByText('3 properties');
    typeInto(await openAdvanced(), typed);
    fireEvent.click(screen.getByRole('button', { name: 'api' }));
    await waitFor(() => expect(screen.queryByLabelText('Configuration JSON')).toBeNull());
    fireEvent.click(await screen.findByRole('button', { name: /^Dev/ }));
    await screen.findByText('1 properties');
    expect(area().value).toBe(typed);
    expect(area().parentElement.textContent).toContain('Changes apply to api / dev.');
    expect(sentRaw(calls)).toEqual([]);
  });

  it('opens at the top with the caret at the start, before a key can reach it', async () => {
    await shownPage();
    // A plain click, outside act(): the panel is looked at the moment it is drawn, as a key
    // sent right then would find it. Moving the caret any later would split what was typed.
    const drawn = new Promise((resolve) => {
      const watch = new MutationObserver(() => {
        const field = screen.queryByLabelText('Configuration JSON');
        if (!field) return;
        watch.disconnect();
        resolve(field);
      });
      watch.observe(document.body, { childList: true, subtree: true });
    });
    screen.getByRole('button', { name: 'Advanced' }).click();
    const field = await drawn;
    expect(document.activeElement).toBe(field);
    expect([field.selectionStart, field.selectionEnd, field.scrollTop]).toEqual([0, 0, 0]);
  });

  it('is checked only on Save, and a refusal keeps it', async () => {
    const calls = await shownPage();
    const field = await openAdvanced();
    typeInto(field, '{"a": ');
    expect(screen.queryByRole('alert')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await screen.findByText(/^Invalid JSON: .+ at line 1, column 7$/);
    expect(area().value).toBe('{"a": ');
    expect(sentRaw(calls)).toEqual([]);
  });
});

describe('a save against a configuration changed meanwhile', () => {
  const refusal =
    'This configuration was changed by someone else since you opened it. Refresh to see the change; your text is kept.';
  const typeInto = (field, text) => fireEvent.input(field, { target: { value: text } });

  it('names the "updated_at" of the configuration shown, also after a refresh brought a newer one', async () => {
    let stamp = '2026-12-01T10:00:00Z';
    const calls = await shownPage({
      get_config: () => replyOf(storedText(stamp)),
      update_config_raw: () => replyOf(storedText('2026-12-03T10:00:00Z')),
    });
    await openAdvanced();
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(sentRaw(calls)).toHaveLength(1));
    stamp = '2026-12-02T10:00:00Z';
    fireEvent.click(screen.getByTitle('Refresh'));
    await waitFor(() => expect(calls.filter((call) => call.command === 'get_config')).toHaveLength(2));
    await screen.findByText('3 properties');
    await openAdvanced();
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(sentRaw(calls)).toHaveLength(2));
    expect(sentRaw(calls).map((args) => args.expectedUpdatedAt)).toEqual([
      '2026-12-01T10:00:00Z',
      '2026-12-02T10:00:00Z',
    ]);
  });

  it("shows the back end's refusal and keeps the typed text", async () => {
    const calls = await shownPage({
      update_config_raw: () => {
        throw refusal;
      },
    });
    typeInto(await openAdvanced(), '{"mine": true}');
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await screen.findByText(refusal);
    expect(area().value).toBe('{"mine": true}');
    expect(screen.getByRole('button', { name: 'Save' }).disabled).toBe(false);
    expect(sentRaw(calls)).toHaveLength(1);
  });
});
