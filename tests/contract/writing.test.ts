// Word tallies through the interface's own requests against the local cloud:
// whose they are, and a history that stays complete past the server's row cap.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startCloud } from '../harness/cloud';
import {
  deleteTallies,
  fetchExportRows,
  fetchHistory,
  insertTallies,
  insertTally,
} from '../../ui/manuscript/sessions/api';
import { type World, buildWorld } from './support/world';

let cloud: Awaited<ReturnType<typeof startCloud>>;
let w: World;

beforeAll(async () => {
  cloud = await startCloud();
  w = await buildWorld(cloud);
}, 180_000);

afterAll(async () => {
  await cloud?.stop();
});

describe('word tallies', () => {
  it('are logged under the session writer and read by nobody else', async () => {
    const row = {
      projectId: w.projectId,
      chapterId: w.chapterId,
      sessionDate: '2026-03-03',
      words: 42.9,
    };
    expect((await insertTally(w.editor.client, row)).error).toBeNull();
    const own = await fetchHistory(w.editor.client, w.projectId);
    expect(own.get('2026-03-03')).toBe(42);
    // The project's owner writes in the same project but reads none of it.
    expect((await fetchHistory(w.owner.client, w.projectId)).get('2026-03-03')).toBeUndefined();
    const direct = await w.owner.client
      .from('writing_sessions')
      .select('id')
      .eq('user_id', w.editor.id);
    expect(direct.data).toEqual([]);
  });

  it('refuses to log while another writer is signed in on the client', async () => {
    const row = { projectId: w.projectId, chapterId: null, sessionDate: '2026-03-04', words: 5 };
    const answer = await insertTally(w.owner.client, row, w.editor.id);
    expect(answer.error?.code).toBe('other_writer');
    const stored = await w.service
      .from('writing_sessions')
      .select('id')
      .eq('session_date', '2026-03-04');
    expect(stored.data).toEqual([]);
  });

  it('a history of more rows than one answer carries is summed completely', async () => {
    const days = 1300;
    const start = Date.UTC(2020, 0, 1);
    const rows = Array.from({ length: days }, (_, i) => ({
      projectId: w.projectId,
      chapterId: null,
      sessionDate: new Date(start + i * 86_400_000).toISOString().slice(0, 10),
      words: 2,
    }));
    const stored = await insertTallies(w.owner.client, rows);
    expect(stored).toEqual({ inserted: days, error: null });
    // A plain read stops at the cap; the server's sum and the paged export do not.
    const plain = await w.owner.client
      .from('writing_sessions')
      .select('session_date, words_added')
      .eq('user_id', w.owner.id)
      .eq('project_id', w.projectId);
    expect(plain.data?.length).toBeLessThan(days);
    const history = await fetchHistory(w.owner.client, w.projectId);
    const total = [...history.values()].reduce((a, b) => a + b, 0);
    expect(history.size).toBe(days);
    expect(total).toBe(days * 2);
    const exported = await fetchExportRows(w.owner.client, w.projectId, w.owner.id);
    expect(exported.error).toBeNull();
    expect(exported.data).toHaveLength(days);
    expect(new Set(exported.data.map((r) => r.id)).size).toBe(days);

    expect((await deleteTallies(w.owner.client, w.owner.id, w.projectId)).error).toBeNull();
    expect((await fetchHistory(w.owner.client, w.projectId)).size).toBe(0);
    // The editor's own tallies of the same project are not the owner's to delete.
    expect((await fetchHistory(w.editor.client, w.projectId)).size).toBeGreaterThan(0);
  });

  it('deleting is refused for any writer but the session one', async () => {
    const answer = await deleteTallies(w.owner.client, w.editor.id, w.projectId);
    expect(answer.error?.message).toBe('no_session');
  });
});
