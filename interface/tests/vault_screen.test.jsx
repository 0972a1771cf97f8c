import { fireEvent, screen, waitFor } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { answersLanded, removeBridge } from './bridge_stub.js';
import { commandsSent, pathInput, startPage, type, unlockThroughScreen, user, waitForPath } from './app_harness.jsx';

const remembered = { path: '/vaults/team', username: 'alice', lastUsed: '2026-12-01T10:00:00.000Z' };
const remember = (record = remembered) => localStorage.setItem('tavrenok:recent-vault', JSON.stringify(record));
const unlockReply = (role = 'admin', username = 'alice') => ({ user: user(role, username), projects: [] });
// What "check_vault" answers for a folder it cannot look into.
const unreadable = 'IO error: cannot read the folder /locked: Permission denied (os error 13)';
const failsWith = (failure) => () => {
  throw failure;
};

beforeEach(() => localStorage.clear());
afterEach(() => {
  removeBridge();
  vi.restoreAllMocks();
});

describe('opening the screen', () => {
  it('a first start shows the select step, no Recent card, no error and calls nothing', async () => {
    const calls = startPage('/');
    expect(screen.getByText('Open or Create a Vault')).toBeTruthy();
    expect(screen.queryByText('Recent')).toBeNull();
    expect(screen.queryByRole('alert')).toBeNull();
    await answersLanded();
    expect(calls).toEqual([]);
  });

  it('a remembered vault that checks true goes to the unlock step with the name filled in', async () => {
    remember();
    const calls = startPage('/', { check_vault: true });
    expect(screen.getByText('Recent')).toBeTruthy();
    await screen.findByText('Unlock Vault');
    expect(calls).toEqual([{ command: 'check_vault', args: { vaultPath: '/vaults/team' }, options: undefined }]);
    expect(screen.getByPlaceholderText('Enter your username').value).toBe('alice');
    await waitFor(() => expect(document.activeElement.id).toBe('passphrase-input'));
    expect(screen.getByText('Different vault')).toBeTruthy();
  });

  it('a remembered folder without a vault is forgotten silently', async () => {
    remember();
    startPage('/', { check_vault: false });
    await waitFor(() => expect(screen.queryByText('Recent')).toBeNull());
    expect(localStorage.getItem('tavrenok:recent-vault')).toBeNull();
    expect(screen.getByText('Open or Create a Vault')).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('a failed check keeps the Recent card', async () => {
    remember();
    const calls = startPage('/', {});
    await waitFor(() => expect(calls).toHaveLength(1));
    await answersLanded();
    expect(screen.getByText('Recent')).toBeTruthy();
    expect(screen.getByText('Open or Create a Vault')).toBeTruthy();
  });
});

describe('the Recent card', () => {
  // The check at opening fails, so the card stays for the click.
  let checks = 0;
  const startWithCard = async (clickAnswer) => {
    remember();
    checks = 0;
    startPage('/', {
      check_vault: () => {
        checks += 1;
        if (checks === 1) throw 'busy';
        return clickAnswer();
      },
    });
    await waitFor(() => expect(checks).toBe(1));
  };

  it.each([
    ['That vault folder no longer exists', 'false', () => false, true],
    [
      'Unable to check vault',
      'a failure',
      () => {
        throw new Error('bridge down');
      },
      false,
    ],
    [
      unreadable,
      "the back end's text",
      () => {
        throw unreadable;
      },
      false,
    ],
  ])('shows %j when the check gives %s', async (message, _, answer, forgotten) => {
    await startWithCard(answer);
    fireEvent.click(screen.getByText('Recent'));
    expect((await screen.findByRole('alert')).textContent).toBe(message);
    expect(screen.queryByText('Recent') === null).toBe(forgotten);
    expect(localStorage.getItem('tavrenok:recent-vault') === null).toBe(forgotten);
  });

  it('a check answering true fills the fields and opens the unlock step', async () => {
    await startWithCard(() => true);
    fireEvent.click(screen.getByText('Recent'));
    await screen.findByText('Unlock Vault');
    expect(screen.getByText('/vaults/team')).toBeTruthy();
    expect(screen.getByPlaceholderText('Enter your username').value).toBe('alice');
  });
});

describe('the select step', () => {
  it.each([
    ['Open Vault', '   ', {}, 'Select a vault folder first', 'Open or Create a Vault'],
    ['New Vault', '   ', {}, 'Select a folder for the new vault first', 'Open or Create a Vault'],
    ['Open Vault', '/empty', { check_vault: false }, 'No vault found at this path', 'Open or Create a Vault'],
    ['Open Vault', ' /v ', { check_vault: true }, null, 'Unlock Vault'],
    ['Open Vault', '/v', { check_vault: failsWith(new Error('bridge down')) }, null, 'Unlock Vault'],
    ['Open Vault', '/locked', { check_vault: failsWith(unreadable) }, unreadable, 'Open or Create a Vault'],
    ['New Vault', '/new', {}, null, 'Create New Vault'],
  ])('%s with the path %j', async (button, path, table, message, heading) => {
    const calls = startPage('/', table);
    type(pathInput(), path);
    fireEvent.click(screen.getByText(button));
    await screen.findByText(heading);
    if (message) expect((await screen.findByRole('alert')).textContent).toBe(message);
    else expect(screen.queryByRole('alert')).toBeNull();
    const checked = calls.filter((call) => call.command === 'check_vault').map((call) => call.args.vaultPath);
    expect(checked).toEqual(button === 'Open Vault' && path.trim() ? [path] : []);
  });

  it('Enter in the path field acts as "Open Vault"', async () => {
    const calls = startPage('/', { check_vault: true });
    type(pathInput(), '/vaults/team');
    fireEvent.keyDown(pathInput(), { key: 'Enter' });
    await screen.findByText('Unlock Vault');
    expect(calls.map((call) => [call.command, call.args.vaultPath])).toEqual([['check_vault', '/vaults/team']]);
  });

  it('an error is cleared by moving to another step and Back keeps the fields', async () => {
    startPage('/', { check_vault: false });
    fireEvent.click(screen.getByText('Open Vault'));
    await screen.findByRole('alert');
    type(pathInput(), '/new');
    fireEvent.click(screen.getByText('New Vault'));
    await screen.findByText('Create New Vault');
    expect(screen.queryByRole('alert')).toBeNull();
    type(screen.getByPlaceholderText('Enter your username'), 'bob');
    fireEvent.click(screen.getByText('Back'));
    expect(pathInput().value).toBe('/new');
    fireEvent.click(screen.getByText('New Vault'));
    await screen.findByText('Create New Vault');
    expect(screen.getByPlaceholderText('Enter your username').value).toBe('bob');
  });
});

describe('Browse', () => {
  it.each([
    ['a folder with a vault', '/picked', true, 'Unlock Vault'],
    ['a folder without one', '/picked', false, 'Create New Vault'],
  ])('picking %s moves on', async (_, picked, found, heading) => {
    const calls = startPage('/', { 'plugin:dialog|open': picked, check_vault: found });
    fireEvent.click(screen.getByTitle('Browse'));
    await screen.findByText(heading);
    expect(screen.getByText(picked)).toBeTruthy();
    expect(calls[0]).toEqual({
      command: 'plugin:dialog|open',
      args: { options: { directory: true, multiple: false, theme: 'dark' } },
      options: undefined,
    });
    expect(calls[1].args).toEqual({ vaultPath: picked });
  });

  it('a cancelled picker changes nothing', async () => {
    const calls = startPage('/', { 'plugin:dialog|open': null });
    type(pathInput(), '/typed');
    fireEvent.click(screen.getByTitle('Browse'));
    await waitFor(() => expect(calls).toHaveLength(1));
    await answersLanded();
    expect(pathInput().value).toBe('/typed');
    expect(commandsSent(calls)).toEqual(['plugin:dialog|open']);
  });

  it.each([
    ['the picker cannot be opened', {}, '/typed'],
    [
      'the check after a pick fails',
      { 'plugin:dialog|open': '/picked', check_vault: failsWith(new Error('bridge down')) },
      '/picked',
    ],
  ])('when %s the path is typed by hand', async (_, table, path) => {
    const info = vi.spyOn(console, 'info').mockImplementation(() => {});
    startPage('/', table);
    type(pathInput(), '/typed');
    fireEvent.click(screen.getByTitle('Browse'));
    await waitFor(() => expect(info).toHaveBeenCalledWith('Dialog not available, using manual entry'));
    expect(pathInput().value).toBe(path);
    expect(screen.getByText('Open or Create a Vault')).toBeTruthy();
  });

  it('a picked folder that cannot be looked into is named in the error and the step stays', async () => {
    const info = vi.spyOn(console, 'info').mockImplementation(() => {});
    startPage('/', { 'plugin:dialog|open': '/locked', check_vault: failsWith(unreadable) });
    fireEvent.click(screen.getByTitle('Browse'));
    expect((await screen.findByRole('alert')).textContent).toBe(unreadable);
    expect(pathInput().value).toBe('/locked');
    expect(screen.getByText('Open or Create a Vault')).toBeTruthy();
    expect(info).not.toHaveBeenCalled();
  });
});

describe('create', () => {
  const openCreate = (table) => {
    const calls = startPage('/', table);
    type(pathInput(), '/new');
    fireEvent.click(screen.getByText('New Vault'));
    return calls;
  };
  const fill = async (username, passphrase, confirmation) => {
    await screen.findByText('Create New Vault');
    type(screen.getByPlaceholderText('Enter your username'), username);
    type(screen.getByPlaceholderText('Set a strong passphrase (min 8 chars)'), passphrase);
    type(screen.getByPlaceholderText('Confirm your passphrase'), confirmation);
    fireEvent.click(screen.getByRole('button', { name: 'Create Vault' }));
  };

  it.each([
    ['   ', '12345678', '12345678', 'Username and passphrase are required'],
    ['bob', '', '', 'Username and passphrase are required'],
    ['bob', '1234567', '1234567', 'Passphrase must be at least 8 characters'],
    ['bob', '1234567', 'other', 'Passphrase must be at least 8 characters'],
    ['bob', 'ä'.repeat(7), 'ä'.repeat(7), 'Passphrase must be at least 8 characters'],
    ['bob', '12345678', '12345679', 'Passphrases do not match'],
  ])('%j / %j / %j is refused with %j and no call', async (username, passphrase, confirmation, message) => {
    const calls = openCreate({});
    await fill(username, passphrase, confirmation);
    expect((await screen.findByRole('alert')).textContent).toBe(message);
    expect(calls).toEqual([]);
  });

  it('creates with eight spaces, lands on the dashboard as Admin and remembers the lower-cased name', async () => {
    const calls = openCreate({ init_vault: () => unlockReply('admin', 'ödön') });
    await fill('  Ödön ', ' '.repeat(8), ' '.repeat(8));
    await waitForPath('/dashboard');
    expect(calls).toEqual([
      {
        command: 'init_vault',
        args: { vaultPath: '/new', username: 'Ödön', passphrase: ' '.repeat(8) },
        options: undefined,
      },
    ]);
    expect(JSON.parse(localStorage.getItem('tavrenok:recent-vault'))).toMatchObject({ path: '/new', username: 'ödön' });
    expect(screen.getByRole('heading', { name: 'Dashboard' })).toBeTruthy();
    expect(screen.getAllByText('Admin').length).toBeGreaterThan(0);
    expect(screen.getByText('/new')).toBeTruthy();
  });

  it.each([
    ['the back end text', 'Vault already exists at: /new', 'Vault already exists at: /new'],
    ['the fallback', new Error('bridge down'), 'Failed to create vault'],
  ])('a failed creation shows %s and keeps the fields', async (_, failure, message) => {
    openCreate({
      init_vault: () => {
        throw failure;
      },
    });
    await fill('bob', '12345678', '12345678');
    expect((await screen.findByRole('alert')).textContent).toBe(message);
    expect(screen.getByPlaceholderText('Enter your username').value).toBe('bob');
    expect(localStorage.getItem('tavrenok:recent-vault')).toBeNull();
    expect(window.location.pathname).toBe('/');
  });

  it('Enter moves from the passphrase to the confirmation and submits from there', async () => {
    const calls = openCreate({ init_vault: () => unlockReply() });
    await screen.findByText('Create New Vault');
    const name = screen.getByPlaceholderText('Enter your username');
    await waitFor(() => expect(document.activeElement).toBe(name));
    type(name, 'alice');
    fireEvent.keyDown(name, { key: 'Enter' });
    expect(document.activeElement.id).toBe('passphrase-input');
    type(document.activeElement, 'abcdefgh');
    fireEvent.keyDown(document.activeElement, { key: 'Enter' });
    expect(document.activeElement.id).toBe('confirm-input');
    expect(calls).toEqual([]);
    type(document.activeElement, 'abcdefgh');
    fireEvent.keyDown(document.activeElement, { key: 'Enter' });
    await waitForPath('/dashboard');
    expect(commandsSent(calls)).toEqual(['init_vault']);
  });

  it('the eye button shows and hides both passphrase fields', async () => {
    openCreate({});
    await screen.findByText('Create New Vault');
    const fields = () => ['passphrase-input', 'confirm-input'].map((id) => document.getElementById(id).type);
    expect(fields()).toEqual(['password', 'password']);
    fireEvent.click(screen.getByLabelText('Show passphrase'));
    expect(fields()).toEqual(['text', 'text']);
    fireEvent.click(screen.getByLabelText('Hide passphrase'));
    expect(fields()).toEqual(['password', 'password']);
  });
});

describe('unlock', () => {
  it('sends the trimmed name, remembers it lower-cased and opens the dashboard', async () => {
    const calls = startPage('/', { check_vault: true, unlock_vault: () => unlockReply('viewer') });
    await unlockThroughScreen(' /v ', '  Alice ', ' secret ');
    await waitForPath('/dashboard');
    expect(calls[1]).toEqual({
      command: 'unlock_vault',
      args: { vaultPath: ' /v ', username: 'Alice', passphrase: ' secret ' },
      options: undefined,
    });
    const stored = JSON.parse(localStorage.getItem('tavrenok:recent-vault'));
    expect(Object.keys(stored)).toEqual(['path', 'username', 'lastUsed']);
    expect(stored).toMatchObject({ path: ' /v ', username: 'alice' });
  });

  it.each([
    ['   ', 'secret', 'Username and passphrase are required'],
    ['alice', '', 'Username and passphrase are required'],
  ])('%j / %j is refused without a call', async (username, passphrase, message) => {
    const calls = startPage('/', { check_vault: true });
    await unlockThroughScreen('/v', username, passphrase);
    expect((await screen.findByRole('alert')).textContent).toBe(message);
    expect(commandsSent(calls)).toEqual(['check_vault']);
  });

  it.each([
    ['Invalid passphrase', 'Invalid passphrase'],
    ['User not found: mallory', 'User not found: mallory'],
    [{ code: 1 }, 'Invalid passphrase or username'],
  ])('a failure %j shows %j', async (failure, message) => {
    startPage('/', {
      check_vault: true,
      unlock_vault: () => {
        throw failure;
      },
    });
    await unlockThroughScreen('/v', 'alice', 'wrong');
    expect((await screen.findByRole('alert')).textContent).toBe(message);
    expect(screen.getByRole('button', { name: 'Unlock' }).disabled).toBe(false);
  });

  it('a refused unlock selects the typed passphrase, and a second refusal selects it again', async () => {
    startPage('/', {
      check_vault: true,
      unlock_vault: () => {
        throw 'Invalid passphrase';
      },
    });
    await unlockThroughScreen('/v', 'alice', 'wrong one');
    await screen.findByRole('alert');
    const field = document.getElementById('passphrase-input');
    await waitFor(() => expect(document.activeElement).toBe(field));
    expect([field.selectionStart, field.selectionEnd]).toEqual([0, 'wrong one'.length]);

    type(field, 'wrong two');
    field.setSelectionRange(9, 9);
    fireEvent.keyDown(field, { key: 'Enter' });
    await waitFor(() => expect([field.selectionStart, field.selectionEnd]).toEqual([0, 'wrong two'.length]));
  });

  it('reads "Decrypting..." and is disabled while the call is under way', async () => {
    let finish;
    const calls = startPage('/', {
      check_vault: true,
      unlock_vault: () =>
        new Promise((resolve) => {
          finish = resolve;
        }),
    });
    await unlockThroughScreen('/v', 'alice', 'secret');
    const button = await screen.findByRole('button', { name: 'Decrypting...' });
    expect(button.disabled).toBe(true);
    fireEvent.keyDown(document.getElementById('passphrase-input'), { key: 'Enter' });
    expect(commandsSent(calls)).toEqual(['check_vault', 'unlock_vault']);
    finish(unlockReply());
    await waitForPath('/dashboard');
  });

  it('"Different vault" forgets the vault and empties the fields', async () => {
    remember();
    startPage('/', { check_vault: true });
    await screen.findByText('Unlock Vault');
    type(document.getElementById('passphrase-input'), 'typed');
    fireEvent.click(screen.getByTitle('Forget this vault and pick a different one'));
    await screen.findByText('Open or Create a Vault');
    expect(localStorage.getItem('tavrenok:recent-vault')).toBeNull();
    expect(screen.queryByText('Recent')).toBeNull();
    expect(pathInput().value).toBe('');
    fireEvent.click(screen.getByText('New Vault'));
    expect((await screen.findByRole('alert')).textContent).toBe('Select a folder for the new vault first');
  });

  it('offers "Different vault" only for the remembered path', async () => {
    remember();
    startPage('/', { check_vault: true });
    await screen.findByText('Unlock Vault');
    fireEvent.click(screen.getByText('Back'));
    type(pathInput(), '/vaults/other');
    fireEvent.click(screen.getByText('Open Vault'));
    await screen.findByText('Unlock Vault');
    expect(screen.queryByText('Different vault')).toBeNull();
  });
});

describe('repairing the members record', () => {
  const damaged =
    'IO error: the members record .vault/members.enc cannot be opened: it is damaged or is not a file the program wrote. Nothing was written; an admin can repair it from their own copy.';
  const behind =
    'IO error: the members record .vault/members.enc is missing or older than your copy: it was deleted or put back from before, or a sync tool has not finished bringing it in. Nothing was written; an admin can repair it from their own copy.';
  const note =
    'Writes the members record anew from your own copy: the users your copy lists stay members, everyone else is removed. Only an admin can do this.';
  const repairButton = () => screen.queryByRole('button', { name: 'Repair members record' });
  const unlocks = (calls) => calls.filter((call) => call.command === 'unlock_vault').map((call) => call.args);
  const questions = (calls) =>
    calls.filter((call) => call.command === 'plugin:dialog|message').map((call) => call.args.message);

  // The unlock is refused with `refusal`; a repair is answered by `repair`.
  const refusedWith = async (refusal, { repair = () => unlockReply(), answer = 'Yes' } = {}) => {
    const calls = startPage('/', {
      check_vault: true,
      unlock_vault: (args) => (args.repairMembers ? repair(args) : failsWith(refusal)()),
      'plugin:dialog|message': answer,
    });
    await unlockThroughScreen(' /v ', ' Alice ', ' secret ');
    expect((await screen.findByRole('alert')).textContent).toBe(refusal);
    return calls;
  };

  it.each([
    [damaged, true],
    [behind, true],
    ['IO error: the members record .vault/members.enc cannot be opened', false],
    ['IO error: cannot read the folder /v: an admin can repair it', false],
    ['Invalid passphrase', false],
    ['Access denied: The members record opens and needs no repair', false],
  ])('a refusal %j offers the repair: %s', async (refusal, offered) => {
    await refusedWith(refusal);
    expect(Boolean(repairButton())).toBe(offered);
    if (offered) expect(repairButton().title).toBe(note);
  });

  it('asks first, then unlocks with the same path, name and passphrase and goes on as an unlock does', async () => {
    const calls = await refusedWith(damaged, { repair: () => unlockReply('admin') });
    fireEvent.click(repairButton());
    await waitForPath('/dashboard');
    expect(questions(calls)).toHaveLength(1);
    expect(questions(calls)[0]).toContain(note);
    expect(unlocks(calls)).toEqual([
      { vaultPath: ' /v ', username: 'Alice', passphrase: ' secret ' },
      { vaultPath: ' /v ', username: 'Alice', passphrase: ' secret ', repairMembers: true },
    ]);
    expect(JSON.parse(localStorage.getItem('tavrenok:recent-vault'))).toMatchObject({
      path: ' /v ',
      username: 'alice',
    });
    expect(await screen.findByRole('heading', { level: 1, name: 'Dashboard' })).toBeTruthy();
  });

  it.each(['No', null])('an answer %j to the question sends nothing', async (answer) => {
    const calls = await refusedWith(behind, { answer });
    fireEvent.click(repairButton());
    await waitFor(() => expect(questions(calls)).toHaveLength(1));
    await answersLanded();
    expect(unlocks(calls)).toHaveLength(1);
    expect(screen.getByRole('alert').textContent).toBe(behind);
    expect(window.location.pathname).toBe('/');
  });

  it.each([
    'Access denied: Only Admin can manage users',
    'Access denied: This vault keeps no members record',
    'Invalid passphrase',
  ])('a refused repair shows %j in the error line and stays on the step', async (refusal) => {
    const calls = await refusedWith(damaged, { repair: failsWith(refusal) });
    fireEvent.click(repairButton());
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe(refusal));
    expect(unlocks(calls)).toHaveLength(2);
    expect(repairButton()).toBeNull();
    expect(window.location.pathname).toBe('/');
    expect(screen.getByText('Unlock Vault')).toBeTruthy();
  });
});
