// The focus tools' rows through the interface's own requests against the
// local cloud: every mode, timer row, playlist and track belongs to one
// writer; the first modes are made once even when screens ask together; a
// new order is applied whole or not at all.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startCloud } from '../harness/cloud';
import {
  insertMode,
  readModes,
  readState,
  reorderModeRows,
  saveState,
  seedModes,
} from '../../ui/focus/pomodoro/api';
import {
  createPlaylist,
  deletePlaylist,
  insertTrack,
  listPlaylists,
  readTracks,
  renamePlaylist,
} from '../../ui/focus/music/api';
import { anonClient, signUpWriter, type Writer } from './support/world';

let cloud: Awaited<ReturnType<typeof startCloud>>;
let alice: Writer;
let bruno: Writer;

beforeAll(async () => {
  cloud = await startCloud();
  [alice, bruno] = await Promise.all([signUpWriter(cloud, 'alice'), signUpWriter(cloud, 'bruno')]);
}, 180_000);

afterAll(async () => {
  await cloud?.stop();
});

async function countModes(userId: string): Promise<number> {
  const rows = await cloud.sql(
    `select count(*) from public.pomodoro_modes where user_id = '${userId}'`,
  );
  return Number(rows.trim());
}

describe('pomodoro modes', () => {
  it('seeds the three Spanish modes once when several screens ask at the same moment', async () => {
    const answers = await Promise.all(Array.from({ length: 6 }, () => seedModes(alice.client)));
    for (const answer of answers) {
      expect(answer.error).toBeNull();
      expect(answer.data?.map((m) => [m.name, m.duration_minutes, m.color, m.sort_order])).toEqual([
        ['Escritura', 25, '#e11d48', 0],
        ['Descanso corto', 5, '#fb7185', 1],
        ['Descanso largo', 15, '#db2777', 2],
      ]);
    }
    expect(await countModes(alice.id)).toBe(3);
  });

  it('shows a writer only their own modes, and refuses a mode in another name', async () => {
    const own = await readModes(bruno.client, alice.id);
    expect(own.data).toEqual([]);
    const forged = await insertMode(bruno.client, alice.id, {
      name: 'Intruder',
      duration_minutes: 1,
      duration_seconds: 0,
      color: '#000000',
      sort_order: 9,
    });
    expect(forged.error?.code).toBe('42501');
    expect(await countModes(alice.id)).toBe(3);
  });

  it('leaves another writer’s modes untouched by update and delete', async () => {
    const { data: modes } = await readModes(alice.client, alice.id);
    const target = modes![0]!.id;
    const upd = await bruno.client
      .from('pomodoro_modes')
      .update({ name: 'Mine' })
      .eq('id', target)
      .select('id');
    const del = await bruno.client.from('pomodoro_modes').delete().eq('id', target).select('id');
    expect(upd.data).toEqual([]);
    expect(del.data).toEqual([]);
    const after = await readModes(alice.client, alice.id);
    expect(after.data![0]).toMatchObject({ id: target, name: 'Escritura' });
  });

  it('applies a complete order in one step', async () => {
    const { data: modes } = await readModes(alice.client, alice.id);
    const reversed = modes!.map((m) => m.id).reverse();
    expect((await reorderModeRows(alice.client, reversed)).error).toBeNull();
    const after = await readModes(alice.client, alice.id);
    expect(after.data!.map((m) => m.id)).toEqual(reversed);
    expect(after.data!.map((m) => m.sort_order)).toEqual([0, 1, 2]);
  });

  it('refuses an incomplete, repeated or foreign order and changes nothing', async () => {
    const before = (await readModes(alice.client, alice.id)).data!;
    const ids = before.map((m) => m.id);
    const brunoModes = (await seedModes(bruno.client)).data!;
    const orders = [
      ids.slice(0, 2),
      [ids[0]!, ids[0]!, ids[1]!],
      [ids[0]!, ids[1]!, brunoModes[0]!.id],
      [],
    ];
    for (const order of orders) {
      const answer = await reorderModeRows(alice.client, order);
      expect(answer.error?.code).toBe('22023');
    }
    // Another writer cannot reorder Alice's modes either: to Bruno they are unknown ids.
    expect((await reorderModeRows(bruno.client, ids)).error?.code).toBe('22023');
    expect((await readModes(alice.client, alice.id)).data).toEqual(before);
  });

  it('refuses an eleventh mode', async () => {
    const { data: modes } = await readModes(alice.client, alice.id);
    let order = modes!.length;
    for (; order < 10; order += 1) {
      const answer = await insertMode(alice.client, alice.id, {
        name: `M${order}`,
        duration_minutes: 1,
        duration_seconds: 0,
        color: '#123456',
        sort_order: order,
      });
      expect(answer.error).toBeNull();
    }
    const eleventh = await insertMode(alice.client, alice.id, {
      name: 'Too many',
      duration_minutes: 1,
      duration_seconds: 0,
      color: '#123456',
      sort_order: 10,
    });
    expect(eleventh.error?.code).toBe('23514');
    expect(await countModes(alice.id)).toBe(10);
  });
});

describe('pomodoro state', () => {
  const row = (userId: string, modeId: string | null) => ({
    user_id: userId,
    current_mode_id: modeId,
    time_left: 42,
    is_running: true,
    sessions_completed: 3,
    end_timestamp: '2030-01-01T00:00:42.000Z',
  });

  it('keeps one row per writer, read back only by that writer', async () => {
    const modeId = (await readModes(alice.client, alice.id)).data![0]!.id;
    expect((await saveState(alice.client, row(alice.id, modeId))).error).toBeNull();
    expect(
      (await saveState(alice.client, { ...row(alice.id, modeId), time_left: 7 })).error,
    ).toBeNull();
    const mine = await readState(alice.client, alice.id);
    expect(mine.data).toMatchObject({ current_mode_id: modeId, time_left: 7, is_running: true });
    expect(new Date(String(mine.data!.end_timestamp)).toISOString()).toBe(
      '2030-01-01T00:00:42.000Z',
    );
    expect((await readState(bruno.client, alice.id)).data).toBeNull();
  });

  it('refuses a state row in another writer’s name', async () => {
    const answer = await saveState(bruno.client, row(alice.id, null));
    expect(answer.error).not.toBeNull();
    expect((await readState(alice.client, alice.id)).data).toMatchObject({ time_left: 7 });
  });

  it('refuses another writer’s mode as the current one', async () => {
    const aliceMode = (await readModes(alice.client, alice.id)).data![0]!.id;
    const answer = await saveState(bruno.client, row(bruno.id, aliceMode));
    expect(answer.error?.code).toBe('42501');
  });

  it('gives an anonymous caller nothing', async () => {
    const anon = anonClient(cloud);
    expect((await readModes(anon, alice.id)).data ?? []).toEqual([]);
    expect((await anon.rpc('seed_my_pomodoro_modes')).error).not.toBeNull();
  });
});

describe('playlists and tracks', () => {
  let playlistId: string;
  const track = (playlist: string) => ({
    playlist_id: playlist,
    video_id: 'dQw4w9WgXcQ',
    title: 'Song',
    channel_title: 'Channel',
    thumbnail_url: null,
  });

  beforeAll(async () => {
    const made = await createPlaylist(alice.client, alice.id, 'Focus', null);
    if (made.error) throw new Error(made.error.message);
    playlistId = made.data.id;
  });

  it('lists, renames and deletes only the writer’s own playlists', async () => {
    expect((await listPlaylists(bruno.client, alice.id)).data).toEqual([]);
    expect((await renamePlaylist(bruno.client, playlistId, bruno.id, 'Taken')).error).toBeNull();
    await deletePlaylist(bruno.client, playlistId, alice.id);
    const mine = await listPlaylists(alice.client, alice.id);
    expect(mine.data?.map((p) => p.name)).toEqual(['Focus']);
  });

  it('refuses a playlist in another writer’s name and a malformed playlist id', async () => {
    expect((await createPlaylist(bruno.client, alice.id, 'Forged', null)).error?.code).toBe(
      '42501',
    );
    expect((await createPlaylist(alice.client, alice.id, 'Bad', 'short')).error?.code).toBe(
      '23514',
    );
  });

  it('reads and adds tracks only through a playlist the caller owns', async () => {
    expect((await insertTrack(alice.client, track(playlistId))).error).toBeNull();
    expect((await insertTrack(bruno.client, track(playlistId))).error?.code).toBe('42501');
    expect((await readTracks(bruno.client, playlistId)).data).toEqual([]);
    const bad = await insertTrack(alice.client, { ...track(playlistId), video_id: 'nope' });
    expect(bad.error?.code).toBe('23514');
    expect((await readTracks(alice.client, playlistId)).data?.map((t) => t.videoId)).toEqual([
      'dQw4w9WgXcQ',
    ]);
  });

  it('cannot move a track into another writer’s playlist', async () => {
    const brunoList = await createPlaylist(bruno.client, bruno.id, 'Bruno', null);
    const moved = await bruno.client
      .from('playlist_tracks')
      .update({ playlist_id: brunoList.data!.id })
      .eq('playlist_id', playlistId)
      .select('id');
    expect(moved.data).toEqual([]);
  });

  it('removes a playlist’s tracks with it', async () => {
    expect((await deletePlaylist(alice.client, playlistId, alice.id)).error).toBeNull();
    const left = await cloud.sql(
      `select count(*) from public.playlist_tracks where playlist_id = '${playlistId}'`,
    );
    expect(Number(left.trim())).toBe(0);
  });
});
