// The board's row through the interface's own requests, against the local
// cloud: one row per project even when two writers open the board at once,
// who may read and write it, what the merge of older duplicate rows keeps,
// and what removing a deleted entry's cards does to the stored board.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { repoRoot, startCloud } from '../harness/cloud';
import { createBoardRow, loadBoardRow } from '../../ui/worldbuilding/blueprint/api';
import { removeNodesBySourceId } from '../../ui/worldbuilding/blueprint/removeNodes';
import { writeBoard } from '../../ui/worldbuilding/blueprint/saveQueue';
import { buildWorld, seed, unique, type World } from './support/world';

let cloud: Awaited<ReturnType<typeof startCloud>>;
let w: World;

beforeAll(async () => {
  cloud = await startCloud();
  w = await buildWorld(cloud);
}, 180_000);

afterAll(async () => {
  await cloud?.stop();
});

async function newProject(): Promise<string> {
  const project = await seed<{ id: string }>(w.service, 'projects', {
    user_id: w.owner.id,
    title: unique('board'),
  });
  await seed(w.service, 'project_members', {
    project_id: project.id,
    user_id: w.editor.id,
    role: 'editor',
  });
  await seed(w.service, 'project_members', {
    project_id: project.id,
    user_id: w.reader.id,
    role: 'viewer',
  });
  return project.id;
}

async function rowsOf(projectId: string) {
  const { data, error } = await w.service
    .from('blueprint_canvas')
    .select('id,nodes,edges')
    .eq('project_id', projectId);
  if (error) throw new Error(error.message);
  return data as { id: string; nodes: unknown[]; edges: unknown[] }[];
}

describe('one board per project', () => {
  it('two first opens at once end with one row, both writers on it', async () => {
    const projectId = await newProject();
    const [a, b] = await Promise.all([
      createBoardRow(w.owner.client, projectId),
      createBoardRow(w.editor.client, projectId),
    ]);
    expect(a.error).toBeNull();
    expect(b.error).toBeNull();
    expect(a.row?.id).toBeTruthy();
    expect(b.row?.id).toBe(a.row?.id);
    expect(await rowsOf(projectId)).toHaveLength(1);
  });

  it('refuses a second row for the same project', async () => {
    const projectId = await newProject();
    await createBoardRow(w.owner.client, projectId);
    const { error } = await w.owner.client
      .from('blueprint_canvas')
      .insert({ project_id: projectId, nodes: [], edges: [] });
    expect(error?.code).toBe('23505');
  });

  it('keeps a board in its project', async () => {
    const projectId = await newProject();
    const other = await newProject();
    const made = await createBoardRow(w.owner.client, projectId);
    const { error } = await w.owner.client
      .from('blueprint_canvas')
      .update({ project_id: other })
      .eq('id', made.row!.id);
    expect(error?.code).toBe('42501');
    expect(await rowsOf(projectId)).toHaveLength(1);
  });
});

describe('who reads and writes the board', () => {
  let projectId = '';
  let rowId = '';
  const board = {
    nodes: [{ id: 'n1', type: 'default', position: { x: 1, y: 2 }, data: {} }],
    edges: [],
  };

  beforeAll(async () => {
    projectId = await newProject();
    rowId = (await createBoardRow(w.owner.client, projectId)).row!.id;
    expect(await writeBoard(w.owner.client, rowId, board)).toBeNull();
  });

  it('an editor saves it', async () => {
    const next = {
      nodes: [...board.nodes, { id: 'n2', type: 'default', position: { x: 0, y: 0 }, data: {} }],
      edges: [],
    };
    expect(await writeBoard(w.editor.client, rowId, next)).toBeNull();
    expect((await rowsOf(projectId))[0]!.nodes).toHaveLength(2);
    expect(await writeBoard(w.owner.client, rowId, board)).toBeNull();
  });

  it('a reader reads it and cannot change, add or remove it', async () => {
    const read = await loadBoardRow(w.reader.client, projectId);
    expect(read.row?.id).toBe(rowId);
    const failure = await writeBoard(w.reader.client, rowId, { nodes: [], edges: [] });
    expect(failure?.code).toBe('nothing_saved');
    const made = await createBoardRow(w.reader.client, await newProject());
    expect(made.error?.code).toBe('42501');
    await w.reader.client.from('blueprint_canvas').delete().eq('id', rowId);
    expect((await rowsOf(projectId))[0]!.nodes).toEqual(board.nodes);
  });

  it.each(['stranger', 'anon'] as const)('%s neither sees nor changes it', async (actor) => {
    const client = actor === 'anon' ? w.anon : w[actor].client;
    const read = await loadBoardRow(client, projectId);
    expect(read.row).toBeNull();
    const failure = await writeBoard(client, rowId, { nodes: [], edges: [] });
    expect(failure).not.toBeNull();
    expect((await rowsOf(projectId))[0]!.nodes).toEqual(board.nodes);
  });

  it('a reader opening a project without a board makes none', async () => {
    const fresh = await newProject();
    const read = await loadBoardRow(w.reader.client, fresh);
    expect(read).toEqual({ row: null, error: null });
    expect(await rowsOf(fresh)).toHaveLength(0);
  });
});

describe('older duplicate rows', () => {
  it('are merged into the latest row before the rule applies, nothing lost', async () => {
    const projectId = await newProject();
    const node = (id: string, label: string) => ({
      id,
      type: 'default',
      position: { x: 0, y: 0 },
      data: { label },
    });
    await cloud.sql(
      'alter table public.blueprint_canvas drop constraint blueprint_canvas_project_id_key',
    );
    try {
      await seed(w.service, 'blueprint_canvas', {
        project_id: projectId,
        nodes: [node('shared', 'older'), node('only-old', 'old')],
        edges: [{ id: 'e-old', source: 'shared', target: 'only-old' }],
        updated_at: '2026-01-01T00:00:00Z',
      });
      await seed(w.service, 'blueprint_canvas', {
        project_id: projectId,
        nodes: [node('shared', 'newer'), node('only-new', 'new')],
        edges: [],
        updated_at: '2026-02-01T00:00:00Z',
      });
      expect(await rowsOf(projectId)).toHaveLength(2);
    } finally {
      const migration = readFileSync(
        join(repoRoot, 'supabase/migrations/20261216110000_blueprint_rules.sql'),
        'utf8',
      );
      await cloud.sql(migration);
    }
    const rows = await rowsOf(projectId);
    expect(rows).toHaveLength(1);
    const labels = Object.fromEntries(
      (rows[0]!.nodes as { id: string; data: { label: string } }[]).map((n) => [
        n.id,
        n.data.label,
      ]),
    );
    expect(labels).toEqual({ shared: 'newer', 'only-new': 'new', 'only-old': 'old' });
    expect(rows[0]!.edges).toEqual([{ id: 'e-old', source: 'shared', target: 'only-old' }]);
    const archived = await cloud.sql(
      `select count(*) from app_private.blueprint_canvas_merged where project_id = '${projectId}'`,
    );
    expect(archived).toBe('2');
    const { error } = await w.owner.client
      .from('blueprint_canvas')
      .insert({ project_id: projectId, nodes: [], edges: [] });
    expect(error?.code).toBe('23505');
  });
});

describe('removing a deleted entry’s cards', () => {
  it('takes its cards, their connections and this project’s uploads off the stored board', async () => {
    const projectId = await newProject();
    const rowId = (await createBoardRow(w.owner.client, projectId)).row!.id;
    const ownPath = `blueprint/${projectId}/pic-1.png`;
    const upload = await w.editor.client.storage
      .from('blueprint_assets')
      .upload(
        ownPath,
        new Blob([new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10])], { type: 'image/png' }),
        {
          contentType: 'image/png',
        },
      );
    expect(upload.error).toBeNull();
    const ownUrl = w.editor.client.storage.from('blueprint_assets').getPublicUrl(ownPath)
      .data.publicUrl;
    const card = (id: string, wikiId: string) => ({
      id,
      type: 'characterNode',
      position: { x: 0, y: 0 },
      data: { wikiId, kind: 'character', label: id },
    });
    await writeBoard(w.owner.client, rowId, {
      nodes: [
        card('c1', 'ENTRY'),
        card('c2', 'OTHER'),
        { id: 'ENTRY', type: 'imageNode', position: { x: 0, y: 0 }, data: { imageUrl: ownUrl } },
        {
          id: 'i2',
          type: 'imageNode',
          position: { x: 0, y: 0 },
          data: { imageUrl: 'https://example.test/a.png' },
        },
      ],
      edges: [
        { id: 'x', source: 'c1', target: 'c2' },
        { id: 'y', source: 'c2', target: 'i2' },
        { id: 'z', source: 'i2', target: 'ENTRY' },
      ],
    });

    const listed = async () => {
      const { data } = await w.service.storage
        .from('blueprint_assets')
        .list(`blueprint/${projectId}`);
      return (data ?? []).map((f) => f.name);
    };
    expect(await listed()).toEqual(['pic-1.png']);

    await removeNodesBySourceId(w.editor.client, projectId, 'ENTRY');

    const [row] = await rowsOf(projectId);
    expect((row!.nodes as { id: string }[]).map((n) => n.id)).toEqual(['c2', 'i2']);
    expect((row!.edges as { id: string }[]).map((e) => e.id)).toEqual(['y']);
    await expect
      .poll(async () => {
        const { data } = await w.service.storage
          .from('blueprint_assets')
          .list(`blueprint/${projectId}`);
        return (data ?? []).map((f) => f.name);
      })
      .toEqual([]);
  });

  it('does nothing for a reader, and nothing when no card matches', async () => {
    const projectId = await newProject();
    const rowId = (await createBoardRow(w.owner.client, projectId)).row!.id;
    const nodes = [
      { id: 'c1', type: 'characterNode', position: { x: 0, y: 0 }, data: { wikiId: 'E' } },
    ];
    await writeBoard(w.owner.client, rowId, { nodes, edges: [] });
    await removeNodesBySourceId(w.reader.client, projectId, 'E');
    await removeNodesBySourceId(w.owner.client, projectId, 'NOT-THERE');
    expect((await rowsOf(projectId))[0]!.nodes).toEqual(nodes);
  });
});
