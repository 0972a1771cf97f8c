import { fireEvent, screen, waitFor, within } from '@testing-library/preact';
import { navigate } from 'wouter-preact/use-browser-location';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { addCheck, addedLine, initials, roleNote } from '../src/pages/users/userForm.js';
import { type, unlockedAt, user } from './app_harness.jsx';
import { removeBridge } from './bridge_stub.js';

beforeEach(() => localStorage.clear());
afterEach(removeBridge);

describe('the add checks, in order', () => {
  it.each([
    [['', '', 'x'], 'Username is required'],
    [['   ', 'long enough', 'long enough'], 'Username is required'],
    [['sarah', '1234567', '1234567'], 'Passphrase must be at least 8 characters'],
    [['sarah', '', 'other'], 'Passphrase must be at least 8 characters'],
    [['sarah', '12345678', '12345679'], 'Passphrases do not match'],
    [['sarah', '        ', '        '], null],
    [['sarah', 'pässwörd', 'pässwörd'], null],
    // Seven characters, eight UTF-16 code units: the length counts code units.
    [['sarah', 'abcdef😀', 'abcdef😀'], null],
  ])('%j gives %j', (fields, message) => {
    expect(addCheck(...fields)).toBe(message);
  });
});

describe('user card texts', () => {
  it.each([
    ['developer', ' · Dev + UAT only'],
    ['viewer', ' · All environments (read-only)'],
    ['editor', ' · Can update configs'],
    ['admin', ''],
  ])('the %s note is %j', (role, note) => {
    expect(roleNote(role)).toBe(note);
  });

  it.each([
    ['sarah', 'SA'],
    ['j', 'J'],
    ['élodie', 'ÉL'],
    ['😀bob', '😀B'],
  ])('%j has the initials %j', (name, letters) => {
    expect(initials(name)).toBe(letters);
  });

  it.each([
    ['  Sarah ', 'editor', 'User "Sarah" added as editor'],
    ['BOB', 'admin', 'User "BOB" added as admin'],
  ])('the success line for %j as %s keeps the typed capitals', (name, role, line) => {
    expect(addedLine(name, role)).toBe(line);
  });
});

describe('the Users page', () => {
  const stored = (username, role) => ({ ...user(role, username), created_at: '2026-03-04T10:00:00Z' });
  const page = () => within(document.querySelector('aside').nextElementSibling);
  const cardOf = (name) => page().getByText(name, { selector: 'span' }).closest('div.rounded-xl');

  async function adminPage(table = {}) {
    let users = [stored('alice', 'admin'), stored('dev1', 'developer')];
    const calls = await unlockedAt('admin', '/users', {
      table: {
        list_users: () => ({ users }),
        add_user: ({ username, role }) => {
          users = [...users, stored(username.toLowerCase(), role)];
          return users.at(-1);
        },
        remove_user: ({ username }) => {
          users = users.filter((u) => u.username !== username);
          return null;
        },
        ...table,
      },
    });
    await screen.findByText('dev1');
    return calls;
  }

  const openForm = () => fireEvent.click(page().getAllByRole('button', { name: 'Add User' })[0]);
  const submit = () => fireEvent.click(page().getAllByRole('button', { name: 'Add User' })[1]);
  const fillForm = (name, passphrase, confirmation = passphrase) => {
    type(screen.getByPlaceholderText('e.g. sarah'), name);
    type(screen.getByPlaceholderText('Min 8 characters'), passphrase);
    type(screen.getByPlaceholderText('Confirm'), confirmation);
  };

  it('lists the users with initials, role notes, and "(you)" without a trash button on the own card', async () => {
    await adminPage();
    const own = cardOf('alice');
    expect(own.textContent).toContain('(you)');
    expect(within(own).queryByTitle('Remove user')).toBeNull();
    const other = cardOf('dev1');
    expect(other.textContent).toContain('DE');
    expect(other.textContent).toContain(
      `Added ${new Date('2026-03-04T10:00:00Z').toLocaleDateString()} · Dev + UAT only`,
    );
    expect(within(other).getByTitle('Remove user')).toBeTruthy();
  });

  it('adds a user with the trimmed name, then empties the fields, closes the form and reloads the list', async () => {
    const calls = await adminPage();
    openForm();
    fireEvent.change(screen.getByLabelText('Role'), { target: { value: 'editor' } });
    fillForm('  Sarah ', 'a passphrase ');
    submit();
    await screen.findByText('User "Sarah" added as editor');
    expect(calls.filter((c) => c.command === 'add_user').map((c) => c.args)).toEqual([
      { username: 'Sarah', role: 'editor', newPassphrase: 'a passphrase ' },
    ]);
    await screen.findByText('sarah');
    expect(screen.queryByPlaceholderText('e.g. sarah')).toBeNull();
    openForm();
    expect(screen.getByPlaceholderText('e.g. sarah').value).toBe('');
    expect(screen.getByPlaceholderText('Min 8 characters').value).toBe('');
    expect(screen.getByLabelText('Role').value).toBe('editor');
  });

  it('opens the form with the focus in the user name, and Enter in the confirmation adds the user', async () => {
    const calls = await adminPage();
    openForm();
    expect(document.activeElement).toBe(screen.getByPlaceholderText('e.g. sarah'));
    fillForm('sarah', 'a passphrase');
    fireEvent.keyDown(screen.getByPlaceholderText('Min 8 characters'), { key: 'Enter' });
    expect(calls.some((c) => c.command === 'add_user')).toBe(false);
    fireEvent.keyDown(screen.getByPlaceholderText('Confirm'), { key: 'Enter' });
    await screen.findByText('User "sarah" added as viewer');
    expect(calls.filter((c) => c.command === 'add_user').map((c) => c.args)).toEqual([
      { username: 'sarah', role: 'viewer', newPassphrase: 'a passphrase' },
    ]);
  });

  it('Enter in the confirmation checks as the button does, and adds once while adding', async () => {
    let finish;
    const calls = await adminPage({
      add_user: () =>
        new Promise((resolve) => {
          finish = resolve;
        }),
    });
    openForm();
    fillForm('sarah', 'a passphrase', 'a passphrasE');
    const confirm = () => fireEvent.keyDown(screen.getByPlaceholderText('Confirm'), { key: 'Enter' });
    confirm();
    expect(screen.getByRole('alert').textContent).toBe('Passphrases do not match');
    fillForm('sarah', 'a passphrase');
    confirm();
    await waitFor(() => expect(calls.filter((c) => c.command === 'add_user')).toHaveLength(1));
    confirm();
    expect(calls.filter((c) => c.command === 'add_user')).toHaveLength(1);
    finish(stored('sarah', 'viewer'));
    await screen.findByText('User "sarah" added as viewer');
  });

  it('shows each check without a call, and a refusal of the back end unchanged with the form kept', async () => {
    const calls = await adminPage({
      add_user: () => {
        throw 'User already exists: dev1';
      },
    });
    openForm();
    submit();
    expect(screen.getByRole('alert').textContent).toBe('Username is required');
    fillForm('dev1', 'short');
    submit();
    expect(screen.getByRole('alert').textContent).toBe('Passphrase must be at least 8 characters');
    fillForm('dev1', 'long enough', 'long enougH');
    submit();
    expect(screen.getByRole('alert').textContent).toBe('Passphrases do not match');
    expect(calls.some((c) => c.command === 'add_user')).toBe(false);
    fillForm('dev1', 'long enough');
    submit();
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('User already exists: dev1'));
    expect(screen.getByPlaceholderText('e.g. sarah').value).toBe('dev1');
  });

  it('removes only after "Yes"; "No" sends nothing; a refusal keeps the card asking', async () => {
    let refuse = 'Cannot remove the last admin';
    const calls = await adminPage({
      remove_user: () => {
        throw refuse;
      },
    });
    fireEvent.click(within(cardOf('dev1')).getByTitle('Remove user'));
    expect(cardOf('dev1').textContent).toContain('Remove?');
    fireEvent.click(within(cardOf('dev1')).getByRole('button', { name: 'No' }));
    expect(cardOf('dev1').textContent).not.toContain('Remove?');
    expect(calls.some((c) => c.command === 'remove_user')).toBe(false);

    fireEvent.click(within(cardOf('dev1')).getByTitle('Remove user'));
    fireEvent.click(within(cardOf('dev1')).getByRole('button', { name: 'Yes' }));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe(refuse));
    expect(cardOf('dev1').textContent).toContain('Remove?');
    expect(calls.filter((c) => c.command === 'remove_user').map((c) => c.args)).toEqual([{ username: 'dev1' }]);
  });

  it('after "Yes" the user is gone from the reloaded list', async () => {
    await adminPage();
    fireEvent.click(within(cardOf('dev1')).getByTitle('Remove user'));
    fireEvent.click(within(cardOf('dev1')).getByRole('button', { name: 'Yes' }));
    await waitFor(() => expect(screen.queryByText('dev1')).toBeNull());
  });

  it('wipes the typed passphrases, fields included, when the page is left', async () => {
    await adminPage();
    openForm();
    fillForm('sarah', 'top secret 1', 'top secret 1');
    const fields = [screen.getByPlaceholderText('Min 8 characters'), screen.getByPlaceholderText('Confirm')];
    navigate('/search');
    await screen.findByRole('heading', { level: 1, name: 'Search' });
    expect(fields.map((field) => field.value)).toEqual(['', '']);
  });

  it('shows another role only "Admin access required", whatever the back end said', async () => {
    const calls = await unlockedAt('editor', '/users', {
      table: {
        list_users: () => {
          throw 'Access denied: Only Admin can list users';
        },
      },
    });
    expect(screen.getByText('Admin access required')).toBeTruthy();
    await waitFor(() => expect(calls.some((c) => c.command === 'list_users')).toBe(true));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.queryByRole('heading', { level: 1 })).toBeNull();
  });

  it('says "Failed to load users" for a failure that is not a text, and "No users yet" for an empty list', async () => {
    await unlockedAt('admin', '/users', {
      table: {
        list_users: () => {
          throw new Error('bridge gone');
        },
      },
    });
    await screen.findByText('Failed to load users');
    expect(screen.getByText('No users yet')).toBeTruthy();
  });
});
