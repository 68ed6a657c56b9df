// The smaller editors' saves against the local cloud, with one writer in two
// windows (two signed-in clients): a save lands only on the version it was
// loaded from, a row deleted in one window is never made again by the
// other, and a tally whose chapter was deleted before it was sent is kept.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startCloud } from '../harness/cloud';
import { createPlaylist, renameLoadedPlaylist, type Playlist } from '../../ui/focus/music/api';
import { insertMode, readModes, updateModeRow } from '../../ui/focus/pomodoro/api';
import { insertTally } from '../../ui/manuscript/sessions/api';
import { createTallyLogger } from '../../ui/manuscript/sessions/tallies';
import {
  insertComparatorCharacter,
  updateLoadedComparatorCharacter,
} from '../../ui/worldbuilding/comparator/api';
import { anonClient, seed, serviceClient, signUpWriter, type Writer } from './support/world';

let cloud: Awaited<ReturnType<typeof startCloud>>;
let writer: Writer;
/** The same writer signed in in a second window. */
let other: Writer['client'];
let projectId: string;

beforeAll(async () => {
  cloud = await startCloud();
  writer = await signUpWriter(cloud, 'alba');
  other = anonClient(cloud);
  const signIn = await other.auth.signInWithPassword({
    email: writer.email,
    password: writer.password,
  });
  if (signIn.error) throw new Error(signIn.error.message);
  const project = await seed<{ id: string }>(serviceClient(cloud), 'projects', {
    user_id: writer.id,
    title: 'Saves',
  });
  projectId = project.id;
}, 180_000);

afterAll(async () => {
  await cloud?.stop();
});

describe('comparator figures', () => {
  const aelin = { name: 'Aelin', height: 170, color: '#7c3aed', gender: 'female' as const };

  it('a form loaded before another window saved lands nowhere and hands back that save', async () => {
    const made = await insertComparatorCharacter(writer.client, projectId, writer.id, aelin);
    const loaded = made.data!;
    const theirs = await updateLoadedComparatorCharacter(other, loaded, { ...aelin, height: 200 });
    expect(theirs).toMatchObject({ kind: 'saved', row: { height: 200 } });

    const mine = await updateLoadedComparatorCharacter(writer.client, loaded, {
      ...aelin,
      name: 'Aelin Galathynius',
    });
    expect(mine).toMatchObject({ kind: 'changed', current: { name: 'Aelin', height: 200 } });
    // Saved again over the version it was handed: both changes are kept.
    if (mine.kind !== 'changed') return;
    const again = await updateLoadedComparatorCharacter(writer.client, mine.current, {
      ...aelin,
      name: 'Aelin Galathynius',
      height: 200,
    });
    expect(again).toMatchObject({ kind: 'saved', row: { name: 'Aelin Galathynius', height: 200 } });
  });

  it('a figure deleted in another window is not made again', async () => {
    const made = await insertComparatorCharacter(writer.client, projectId, writer.id, aelin);
    await other.from('comparator_characters').delete().eq('id', made.data!.id);
    expect(await updateLoadedComparatorCharacter(writer.client, made.data!, aelin)).toEqual({
      kind: 'gone',
    });
    const left = await writer.client
      .from('comparator_characters')
      .select('id')
      .eq('id', made.data!.id);
    expect(left.data).toEqual([]);
  });
});

describe('pomodoro modes', () => {
  it('a card saved with a new name sends the name alone, over the version it was read at', async () => {
    const made = await insertMode(writer.client, writer.id, {
      name: 'Write',
      duration_minutes: 25,
      duration_seconds: 0,
      color: '#e11d48',
      sort_order: 0,
    });
    const loaded = made.data!;
    expect(loaded.updated_at).toBeTruthy();
    // The other window gives it a colour; this one's rename, read before, is held back.
    const recoloured = await updateModeRow(other, loaded, { color: '#000000' });
    expect(recoloured).toMatchObject({ kind: 'saved', mode: { color: '#000000' } });
    const stale = await updateModeRow(writer.client, loaded, { name: 'Deep work' });
    expect(stale).toMatchObject({ kind: 'changed', current: { name: 'Write', color: '#000000' } });
    if (stale.kind !== 'changed') return;
    const renamed = await updateModeRow(writer.client, stale.current, { name: 'Deep work' });
    expect(renamed).toMatchObject({ kind: 'saved', mode: { name: 'Deep work', color: '#000000' } });
    const stored = (await readModes(writer.client, writer.id)).data!.find(
      (m) => m.id === loaded.id,
    );
    expect(stored).toMatchObject({ name: 'Deep work', color: '#000000', duration_minutes: 25 });
  });
});

describe('playlists', () => {
  it('a rename loaded before another window’s rename, or its deletion, changes nothing', async () => {
    const made = await createPlaylist(writer.client, writer.id, 'Rain', null);
    const loaded: Playlist = made.data!;
    expect(await renameLoadedPlaylist(other, loaded, 'Storm')).toMatchObject({
      kind: 'saved',
      playlist: { name: 'Storm' },
    });
    const stale = await renameLoadedPlaylist(writer.client, loaded, 'Drizzle');
    expect(stale).toMatchObject({ kind: 'changed', current: { name: 'Storm' } });

    await other.from('user_playlists').delete().eq('id', loaded.id);
    if (stale.kind !== 'changed') return;
    expect(await renameLoadedPlaylist(writer.client, stale.current, 'Drizzle')).toEqual({
      kind: 'gone',
    });
    const left = await writer.client.from('user_playlists').select('id').eq('id', loaded.id);
    expect(left.data).toEqual([]);
  });
});

describe('word tallies', () => {
  it('of a chapter deleted before they were sent are stored without it', async () => {
    const chapter = await seed<{ id: string }>(serviceClient(cloud), 'chapters', {
      project_id: projectId,
      user_id: writer.id,
      title: 'Soon gone',
      content: '',
      order_index: 0,
    });
    const logger = createTallyLogger({
      insert: (row, userId) => insertTally(writer.client, row, userId),
      marks: { read: () => ({}), write: () => undefined },
      today: () => '2026-05-01',
    });
    logger.record({ projectId, userId: writer.id, chapterId: chapter.id, words: 42 });
    await other.from('chapters').delete().eq('id', chapter.id);
    expect(await logger.flush()).toBe(true);
    logger.dispose();
    const stored = await writer.client
      .from('writing_sessions')
      .select('chapter_id, words_added, session_date')
      .eq('project_id', projectId);
    expect(stored.data).toEqual([
      { chapter_id: null, words_added: 42, session_date: '2026-05-01' },
    ]);
  });
});
