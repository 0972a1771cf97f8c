import { describe, expect, it } from 'vitest';
import { sameName, withSavedCounts } from '../src/lib/projectList.js';

describe('names as the manifest matches them', () => {
  it.each([
    ['Billing', 'billing', true],
    ['UAT', 'uat', true],
    ['Ärzte', 'ärzte', false],
    ['İstanbul', 'istanbul', false],
    ['api', 'api ', false],
  ])('%j and %j are one name: %s', (one, other, same) => {
    expect(sameName(one, other)).toBe(same);
  });
});

describe("a save's counts in the project list", () => {
  const projects = [
    {
      name: 'Billing',
      environments: [
        { name: 'prod', property_count: 2, other_versions: 1, updated_at: 't1' },
        { name: 'uat', property_count: 7, other_versions: 0 },
      ],
    },
    { name: 'Ärzte', environments: [{ name: 'prod', property_count: 4 }] },
  ];

  it('changes only the saved environment, matched by its folded name, and keeps its other fields', () => {
    const next = withSavedCounts(projects, 'billing', 'PROD', { property_count: 5, other_versions: [] });
    expect(next[0].environments).toEqual([
      { name: 'prod', property_count: 5, other_versions: 0, updated_at: 't1' },
      { name: 'uat', property_count: 7, other_versions: 0 },
    ]);
    expect(next[0].environments[1]).toBe(projects[0].environments[1]);
    expect(next[1]).toBe(projects[1]);
    expect(projects[0].environments[0].property_count).toBe(2);
  });

  it('keeps the count of other versions when the reply does not list them', () => {
    const next = withSavedCounts(projects, 'Billing', 'prod', { property_count: 3 });
    expect(next[0].environments[0]).toMatchObject({ property_count: 3, other_versions: 1 });
  });

  const damagedText = 'Config Billing / prod cannot be opened: the file is damaged or belongs elsewhere';
  const marked = [
    { name: 'Billing', environments: [{ name: 'prod', property_count: 0, other_versions: 2, damaged: true }] },
  ];

  it.each([
    [
      'a damaged reply marks a whole one and keeps its count',
      projects,
      { project: 'Billing', environment: 'prod', damaged: damagedText, other_versions: [{ id: 'a' }] },
      { name: 'prod', property_count: 2, other_versions: 1, updated_at: 't1', damaged: true },
    ],
    [
      'a damaged reply keeps the mark',
      marked,
      { project: 'Billing', environment: 'prod', damaged: damagedText, other_versions: [{ id: 'a' }] },
      { name: 'prod', property_count: 0, other_versions: 1, damaged: true },
    ],
    [
      'a reply with a document drops the mark',
      marked,
      { property_count: 4, other_versions: [{ id: 'b' }] },
      { name: 'prod', property_count: 4, other_versions: 1 },
    ],
  ])('%s', (_, list, reply, environment) => {
    const next = withSavedCounts(list, 'billing', 'prod', reply);
    expect(next[0].environments[0]).toStrictEqual(environment);
    expect(list).not.toBe(next);
  });

  it.each([
    ['a project the list does not hold', 'Shop', 'prod'],
    ['an environment the project does not hold', 'Billing', 'dev'],
    ['a name that differs beyond A to Z', 'ärzte', 'prod'],
  ])('gives the list itself for %s', (_, project, environment) => {
    expect(withSavedCounts(projects, project, environment, { property_count: 9 })).toBe(projects);
  });
});
