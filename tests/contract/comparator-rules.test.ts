// The comparator's figures through the interface's own requests, against the
// local cloud: who may change them, whose name they carry, where they may
// live, and what the chart can draw. The interface's writes are judged by
// what is stored afterwards, read back through the service role.
import { randomUUID } from 'node:crypto';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startCloud } from '../harness/cloud';
import {
  deleteComparatorCharacter,
  insertComparatorCharacter,
  loadComparatorCharacters,
  updateComparatorCharacter,
} from '../../ui/worldbuilding/comparator/api';
import { buildWorld, seed, type World } from './support/world';

let cloud: Awaited<ReturnType<typeof startCloud>>;
let w: World;

beforeAll(async () => {
  cloud = await startCloud();
  w = await buildWorld(cloud);
}, 180_000);

afterAll(async () => {
  await cloud?.stop();
});

const FIGURE = { name: 'Aelin', height: 175, color: '#7c3aed', gender: 'female' as const };

async function planted(fields: Record<string, unknown> = {}) {
  return seed<{ id: string }>(w.service, 'comparator_characters', {
    project_id: w.projectId,
    user_id: w.owner.id,
    name: 'Planted',
    height: 150,
    ...fields,
  });
}

async function stored(id: string) {
  const { data, error } = await w.service
    .from('comparator_characters')
    .select('*')
    .eq('id', id)
    .maybeSingle();
  if (error) throw new Error(error.message);
  return data as Record<string, unknown> | null;
}

describe('writing figures', () => {
  it('adds an editor’s figure under the editor’s name, height held to 60-600', async () => {
    const answer = await insertComparatorCharacter(w.editor.client, w.projectId, w.editor.id, {
      ...FIGURE,
      height: 1000,
    });
    expect(answer.error).toBeNull();
    expect(answer.data).toMatchObject({ name: 'Aelin', height: 600, user_id: w.editor.id });
    expect(await stored(answer.data!.id)).toMatchObject({ height: 600, user_id: w.editor.id });
  });

  it('refuses a figure in another writer’s name', async () => {
    const answer = await insertComparatorCharacter(
      w.editor.client,
      w.projectId,
      w.owner.id,
      FIGURE,
    );
    expect(answer.error?.code).toBe('42501');
    const list = await loadComparatorCharacters(w.service, w.projectId);
    expect(list.data?.some((c) => c.user_id === w.owner.id && c.name === 'Aelin')).toBe(false);
  });

  it('names the caller when a figure arrives without a writer', async () => {
    const { data, error } = await w.owner.client
      .from('comparator_characters')
      .insert({ project_id: w.projectId, name: 'Nameless', height: 120 })
      .select('user_id')
      .single();
    expect(error).toBeNull();
    expect(data).toEqual({ user_id: w.owner.id });
  });

  it.each(['reader', 'host', 'stranger'] as const)(
    'refuses a %s’s add, change and delete, and the figure stays as it was',
    async (actor) => {
      const client = w[actor].client;
      const figure = await planted();
      const added = await insertComparatorCharacter(client, w.projectId, w[actor].id, FIGURE);
      expect(added.error).not.toBeNull();
      const changed = await updateComparatorCharacter(client, figure.id, { name: 'Taken' });
      expect(changed.error).not.toBeNull();
      const removed = await deleteComparatorCharacter(client, figure.id);
      expect(removed.error).not.toBeNull();
      expect(await stored(figure.id)).toMatchObject({ name: 'Planted', height: 150 });
    },
  );

  it('lets an editor change and delete the owner’s figure', async () => {
    const figure = await planted();
    const changed = await updateComparatorCharacter(w.editor.client, figure.id, {
      name: '  Rowan ',
      height: 10,
      gender: 'male',
    });
    expect(changed.error).toBeNull();
    expect(changed.data).toMatchObject({ name: 'Rowan', height: 60, user_id: w.owner.id });
    expect((await deleteComparatorCharacter(w.editor.client, figure.id)).error).toBeNull();
    expect(await stored(figure.id)).toBeNull();
  });

  it('keeps a figure in its project', async () => {
    // The editor owns a project of their own, where they could write figures.
    const mine = await seed<{ id: string }>(w.service, 'projects', {
      user_id: w.editor.id,
      title: `own ${randomUUID().slice(0, 6)}`,
    });
    const figure = await planted();
    const { error } = await w.editor.client
      .from('comparator_characters')
      .update({ project_id: mine.id })
      .eq('id', figure.id);
    expect(error?.code).toBe('42501');
    expect(await stored(figure.id)).toMatchObject({ project_id: w.projectId });
  });

  it.each([
    ['a colour that is not six hex digits', { color: 'red' }],
    ['an unknown silhouette', { gender: 'robot' }],
    ['a blank name', { name: '   ' }],
    ['a name too long to show', { name: 'x'.repeat(201) }],
    ['a height outside 60-600', { height: 601 }],
  ])('refuses %s with a check error', async (_label, fields) => {
    const { error } = await w.owner.client
      .from('comparator_characters')
      .insert({ project_id: w.projectId, name: 'Checked', height: 170, ...fields });
    expect(error?.code).toBe('23514');
  });
});

describe('reading figures', () => {
  it('lists a project’s figures in the order they were made, for its readers too', async () => {
    const first = await planted({ name: 'First' });
    const second = await planted({ name: 'Second', height: '182.5' });
    const list = await loadComparatorCharacters(w.reader.client, w.projectId);
    expect(list.error).toBeNull();
    const ids = list.data!.map((c) => c.id);
    expect(ids.indexOf(first.id)).toBeLessThan(ids.indexOf(second.id));
    expect(list.data!.find((c) => c.id === second.id)?.height).toBe(182.5);
    const strangers = await loadComparatorCharacters(w.stranger.client, w.projectId);
    expect(strangers.data).toEqual([]);
  });
});
