import { call } from './bridge.js';

// One wrapper per back-end command. Argument values are passed exactly as given:
// trimming is the calling screen's business.

function toSession(reply, vaultPath) {
  return { user: reply.user, projects: reply.projects, vaultPath };
}

export const checkVault = (vaultPath) => call('check_vault', { vaultPath });

export async function initVault(vaultPath, username, passphrase) {
  return toSession(await call('init_vault', { vaultPath, username, passphrase }), vaultPath);
}

// With `repairMembers`, an admin writes the vault's members record anew from their own copy first.
export async function unlockVault(vaultPath, username, passphrase, repairMembers = false) {
  const args = repairMembers
    ? { vaultPath, username, passphrase, repairMembers: true }
    : { vaultPath, username, passphrase };
  return toSession(await call('unlock_vault', args), vaultPath);
}

export async function lockVault() {
  await call('lock_vault', {});
}

// Never fails: a locked vault, a bridge failure or an odd reply all give null, and
// the caller keeps the project list it has.
export async function getSession() {
  try {
    return toSession(await call('get_session', {}), '');
  } catch {
    return null;
  }
}

// With `version` (an id from the reply's "other_versions"), that other version's document, read only.
export const getConfig = (project, environment, version) =>
  call('get_config', version === undefined ? { project, environment } : { project, environment, version });

// `keep` true makes the other version the configuration, false discards it; either way its file goes.
// `expectedUpdatedAt` is the "updated_at" of the configuration shown beside the version: the back end
// refuses, changing nothing, when the stored one has changed since.
export const resolveVersion = (project, environment, id, keep, expectedUpdatedAt) =>
  call(
    'resolve_version',
    expectedUpdatedAt === undefined
      ? { project, environment, id, keep }
      : { project, environment, id, keep, expectedUpdatedAt },
  );

export const storeConfig = (project, environment, jsonContent) =>
  call('store_config', { project, environment, jsonContent });

export const updateProperty = (project, environment, propertyKey, newValue) =>
  call('update_property', { project, environment, propertyKey, newValue });

export const deleteProperty = (project, environment, propertyKey) =>
  call('delete_property', { project, environment, propertyKey });

// `expectedUpdatedAt` is the "updated_at" of the configuration the text was written against:
// the back end refuses the save when the stored one has changed since.
export const updateConfigRaw = (project, environment, jsonContent, expectedUpdatedAt) =>
  call('update_config_raw', { project, environment, jsonContent, expectedUpdatedAt });

export const renameProject = (oldName, newName) => call('rename_project', { oldName, newName });

export const deleteEnvironment = (project, environment) => call('delete_environment', { project, environment });

export const searchConfigs = (query) => call('search_configs', { query });

export const addUser = (username, role, newPassphrase) => call('add_user', { username, role, newPassphrase });

export async function removeUser(username) {
  await call('remove_user', { username });
}

export async function listUsers() {
  return (await call('list_users', {})).users;
}
