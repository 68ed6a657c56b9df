import { beforeEach, describe, expect, it } from 'vitest';
import { useNameHistory, withName } from './history';

beforeEach(() => localStorage.clear());

describe('name history', () => {
  it('moves a repeated name to the top instead of listing it twice', () => {
    expect(withName(['Aren', 'Bel', 'Cor'], 'Cor')).toEqual(['Cor', 'Aren', 'Bel']);
  });

  it('keeps the newest twenty names', () => {
    let history: string[] = [];
    for (let i = 1; i <= 21; i++) history = withName(history, `name ${i}`);
    expect(history).toHaveLength(20);
    expect([history[0], history[19]]).toEqual(['name 21', 'name 2']);
  });

  it('ignores a blank name', () => {
    expect(withName(['Aren'], '   ')).toEqual(['Aren']);
  });

  it.each([
    ['{"state":{"history":["Aren",5,"Bel"]},"version":0}', ['Aren', 'Bel']],
    ['{"state":{"history":"Aren"},"version":0}', []],
    ['not json', []],
  ])('stored %s loads as %j', async (stored, history) => {
    localStorage.setItem('name-generator-storage', stored);
    await useNameHistory.persist.rehydrate();
    expect(useNameHistory.getState().history).toEqual(history);
  });

  it('stores only the history, with version 0', () => {
    useNameHistory.getState().clear();
    useNameHistory.getState().add('Aren');
    expect(JSON.parse(localStorage.getItem('name-generator-storage')!)).toEqual({
      state: { history: ['Aren'] },
      version: 0,
    });
  });
});
