// Environment order, the page's copy of the role environment rule, and badge colours.

export const environmentOrder = Object.freeze(['development', 'dev', 'uat', 'staging', 'production', 'prod']);

const UNLISTED_RANK = 99;

export function environmentRank(name) {
  const rank = environmentOrder.indexOf(String(name).toLowerCase());
  return rank === -1 ? UNLISTED_RANK : rank;
}

/** A new list in environment order; equal ranks keep their stored order. */
export function sortByEnvironmentOrder(environments) {
  return [...environments].sort((a, b) => environmentRank(a.name) - environmentRank(b.name));
}

const developerEnvironments = new Set(['development', 'dev', 'uat']);

/** Decides only what the page draws; the back end enforces the rule itself. */
export function canSeeEnvironment(role, environmentName) {
  return role !== 'developer' || developerEnvironments.has(String(environmentName).toLowerCase());
}

const badgeClasses = {
  development: 'bg-deep-green/20 text-green border-deep-green/30',
  uat: 'bg-deep-blue/20 text-blue border-deep-blue/30',
  staging: 'bg-deep-orange/20 text-orange border-deep-orange/30',
  production: 'bg-deep-red/20 text-red border-deep-red/30',
};
badgeClasses.dev = badgeClasses.development;
badgeClasses.prod = badgeClasses.production;

const neutralBadgeClass = 'bg-vault-600/20 text-vault-300 border-vault-500/30';
export const lockedBadgeClass = 'bg-vault-800/50 text-vault-500 border-vault-700/50';
// Dashed, so that it stands apart from the red of production.
export const damagedBadgeClass = 'bg-danger/10 text-danger border-danger/50 border-dashed';

export function envBadgeClass(environmentName) {
  const name = String(environmentName).toLowerCase();
  return Object.hasOwn(badgeClasses, name) ? badgeClasses[name] : neutralBadgeClass;
}
