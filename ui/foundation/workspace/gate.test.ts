import { describe, expect, it } from 'vitest';
import { MAX_CATALOGUE_RELOADS, afterRefusal, catalogueVerdict } from './gate';

describe('workspace gate', () => {
  const ready = {
    loading: false,
    projectsCatalogReady: true,
    ownedProjects: [{ id: 'a' }],
    sharedProjects: [{ id: 'b' }],
  };
  it.each([
    {
      name: 'waits while loading',
      catalogue: { ...ready, loading: true },
      id: 'a',
      expected: 'pending',
    },
    {
      name: 'waits for the first load',
      catalogue: { ...ready, projectsCatalogReady: false },
      id: 'a',
      expected: 'pending',
    },
    { name: 'opens an owned project', catalogue: ready, id: 'a', expected: 'ok' },
    { name: 'opens a shared project', catalogue: ready, id: 'b', expected: 'ok' },
    {
      name: 'asks the cloud about an unlisted project',
      catalogue: ready,
      id: 'c',
      expected: 'probe',
    },
  ])('$name', ({ catalogue, id, expected }) => {
    expect(catalogueVerdict(catalogue, id)).toBe(expected);
  });

  it('reloads the catalogue a bounded number of times for the remembered project, then leaves', () => {
    const decisions = [];
    for (let reloadsDone = 0; reloadsDone <= MAX_CATALOGUE_RELOADS; reloadsDone++) {
      decisions.push(
        afterRefusal({ everOpened: false, rememberedProjectId: 'p', projectId: 'p', reloadsDone }),
      );
    }
    expect(decisions).toEqual([...Array(MAX_CATALOGUE_RELOADS).fill('reload'), 'leave']);
  });

  it.each([
    [{ everOpened: false, rememberedProjectId: 'other', projectId: 'p', reloadsDone: 0 }, 'leave'],
    [{ everOpened: false, rememberedProjectId: null, projectId: 'p', reloadsDone: 0 }, 'leave'],
    [{ everOpened: true, rememberedProjectId: null, projectId: 'p', reloadsDone: 5 }, 'stay'],
  ])('after a refusal %j the gate will %s', (options, expected) => {
    expect(afterRefusal(options)).toBe(expected);
  });
});
