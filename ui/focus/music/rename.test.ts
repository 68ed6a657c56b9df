import { describe, expect, it } from 'vitest';
import type { Playlist } from './api';
import { renameAfterSave, type RenameEdit } from './rename';

const loaded: Playlist = {
  id: 'p1',
  user_id: 'u',
  name: 'Rain',
  youtube_playlist_id: null,
  created_at: '',
  updated_at: 'v1',
};
const sentFrom: RenameEdit = { id: 'p1', name: ' Storm ', base: loaded };
const storedAs = (name: string, updated_at = 'v2'): Playlist => ({ ...loaded, name, updated_at });

describe('a playlist rename after its save', () => {
  it.each([
    {
      name: 'stored as sent: the field closes',
      onScreen: sentFrom,
      result: { kind: 'saved', playlist: storedAs('Storm') },
      expected: { editing: null, stored: storedAs('Storm'), removed: false, notice: null },
    },
    {
      name: 'typed on while it travelled: the field stays open over the stored version',
      onScreen: { ...sentFrom, name: 'Storm at sea' },
      result: { kind: 'saved', playlist: storedAs('Storm') },
      expected: {
        editing: { id: 'p1', name: 'Storm at sea', base: storedAs('Storm') },
        stored: storedAs('Storm'),
        removed: false,
        notice: null,
      },
    },
    {
      name: 'renamed first elsewhere: their name in the list, the writer’s in the field',
      onScreen: sentFrom,
      result: { kind: 'changed', current: storedAs('Drizzle', 'v7') },
      expected: {
        editing: { id: 'p1', name: ' Storm ', base: storedAs('Drizzle', 'v7') },
        stored: storedAs('Drizzle', 'v7'),
        removed: false,
        notice: 'changed',
      },
    },
    {
      name: 'deleted elsewhere: it leaves the list and is not made again',
      onScreen: sentFrom,
      result: { kind: 'gone' },
      expected: { editing: null, stored: null, removed: true, notice: 'gone' },
    },
    {
      name: 'failed, with the field closed meanwhile: the sent name comes back to be saved again',
      onScreen: null,
      result: { kind: 'failed', error: { message: 'offline', code: '' } },
      expected: {
        editing: { id: 'p1', name: 'Storm', base: loaded },
        stored: null,
        removed: false,
        notice: 'failed',
      },
    },
  ] as const)('$name', ({ onScreen, result, expected }) => {
    expect(renameAfterSave(sentFrom, 'Storm', onScreen, result)).toEqual(expected);
  });
});
