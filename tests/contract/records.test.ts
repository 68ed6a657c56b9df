// The manuscript records module against the real client and a real local
// cloud: the request shapes it builds must be ones the service accepts, and
// what comes back must normalise into the records the screens expect.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { SupabaseClient } from '@supabase/supabase-js';
import { CLOUD_ERROR_CODES } from '../../ui/foundation/cloud/errorText';
import { startCloud } from '../harness/cloud';
import { newClient, uniqueEmail } from '../harness/supabase';
import {
  appendedPositions,
  BASE_DEFAULTS,
  createChapter,
  createChapters,
  createProject,
  deleteChapter,
  fetchChapterContents,
  fetchChaptersForExport,
  fetchHighestChapterIndex,
  fetchProjectAccess,
  fetchProjectChapters,
  fetchProjectForCanvas,
  fetchProjectTitle,
  loadProjectSettings,
  markProjectEdited,
  reorderChapters,
  saveChapterContent,
  saveProjectSettings,
  saveProjectSettingsChanges,
  setChapterStatus,
  type ChapterRecord,
  type ManuscriptSettings,
} from '../../ui/manuscript/records';

type Cloud = Awaited<ReturnType<typeof startCloud>>;

interface Writer {
  id: string;
  client: SupabaseClient;
}

let cloud: Cloud;
let service: SupabaseClient;
let owner: Writer;
let editor: Writer;
let stranger: Writer;

function must<T>(answer: { data: T | null; error: { message: string } | null }): T {
  if (answer.error) throw new Error(answer.error.message);
  if (answer.data === null) throw new Error('no data');
  return answer.data;
}

/** A write answers no data; only its error matters. */
function written(answer: { error: { message: string } | null }): void {
  if (answer.error) throw new Error(answer.error.message);
}

async function listed(client: SupabaseClient, projectId: string): Promise<ChapterRecord[]> {
  return must(await fetchProjectChapters(client, projectId));
}

/**
 * A project of the owner, shared with the editor, holding the given chapters
 * at positions 0, 1, 2… Each test gets its own so none depends on another.
 */
async function projectWith(titles: string[], title = 'The Salt Road'): Promise<string> {
  const projectId = must(
    await createProject(owner.client, {
      title,
      description: null,
      genre: 'Fantasy',
      cover_url: null,
      cover_position: 50,
      user_id: owner.id,
    }),
  );
  const member = await service
    .from('project_members')
    .insert({ project_id: projectId, user_id: editor.id, role: 'editor' });
  if (member.error) throw new Error(member.error.message);
  if (titles.length > 0) {
    must(
      await createChapters(
        owner.client,
        titles.map((t, i) => ({
          project_id: projectId,
          title: t,
          content: `<p>${t}</p>`,
          order_index: i,
          user_id: owner.id,
        })),
      ),
    );
  }
  return projectId;
}

/** Signs a new writer up through the client, as the sign-in screen does. */
async function signUp(label: string): Promise<Writer> {
  const client = newClient(cloud);
  const email = uniqueEmail(label);
  const password = `pw-${email}`;
  const { data, error } = await client.auth.signUp({
    email,
    password,
    options: { data: { username: email.split('@')[0]!.replace(/[^a-z0-9]/gi, '') } },
  });
  if (error) throw new Error(`sign-up of ${label} failed: ${error.message}`);
  if (!data.session) {
    const signIn = await client.auth.signInWithPassword({ email, password });
    if (signIn.error) throw new Error(`sign-in of ${label} failed: ${signIn.error.message}`);
  }
  if (!data.user) throw new Error(`sign-up of ${label} returned no user`);
  return { id: data.user.id, client };
}

beforeAll(async () => {
  cloud = await startCloud();
  service = newClient(cloud, cloud.serviceRoleKey);
  owner = await signUp('owner');
  editor = await signUp('editor');
  stranger = await signUp('stranger');
}, 120_000);

afterAll(async () => {
  await cloud?.stop();
});

describe('chapters through the records module', () => {
  it('creates chapters at the end of the list and lists them in reading order', async () => {
    const projectId = await projectWith([]);
    for (const title of ['One', 'Two', 'Three']) {
      const count = (await listed(owner.client, projectId)).length;
      const created = must(
        await createChapter(owner.client, {
          project_id: projectId,
          title,
          content: '',
          order_index: count,
          user_id: owner.id,
        }),
      );
      expect(created).toMatchObject({ title, content: '', notes: '', order_index: count });
      expect(created.id).not.toBe('');
      expect(created.created_at).not.toBe('');
    }
    expect((await listed(owner.client, projectId)).map((c) => [c.title, c.order_index])).toEqual([
      ['One', 0],
      ['Two', 1],
      ['Three', 2],
    ]);
  });

  it('records the editor collaborator as the creator of their chapter', async () => {
    const projectId = await projectWith(['One']);
    const created = must(
      await createChapter(editor.client, {
        project_id: projectId,
        title: 'Two',
        content: '',
        order_index: 1,
        user_id: editor.id,
      }),
    );
    const stored = await service.from('chapters').select('user_id').eq('id', created.id).single();
    expect(stored.data).toEqual({ user_id: editor.id });
  });

  it('appends imported chapters after the highest position', async () => {
    const projectId = await projectWith(['One', 'Two', 'Three']);
    const highest = must(await fetchHighestChapterIndex(owner.client, projectId));
    expect(highest).toBe(2);
    const positions = appendedPositions(highest, 2);
    const created = must(
      await createChapters(
        owner.client,
        ['Imported A', 'Imported B'].map((title, i) => ({
          project_id: projectId,
          title,
          content: `<p>${title}</p>`,
          order_index: positions[i]!,
          user_id: owner.id,
        })),
      ),
    );
    expect(created.map((c) => [c.title, c.order_index])).toEqual([
      ['Imported A', 3],
      ['Imported B', 4],
    ]);
  });

  it('reports no highest position for a project without chapters', async () => {
    const projectId = await projectWith([]);
    expect(await fetchHighestChapterIndex(owner.client, projectId)).toEqual({
      data: null,
      error: null,
    });
  });

  it('stores a reorder so the next load shows it', async () => {
    const projectId = await projectWith(['One', 'Two', 'Three', 'Four']);
    let shown = await listed(owner.client, projectId);
    const outcome = await reorderChapters(owner.client, {
      chapters: shown,
      draggedId: shown[3]!.id,
      targetId: shown[0]!.id,
      place: 'before',
      show: (list) => {
        shown = list;
      },
    });
    expect(outcome.kind).toBe('saved');
    const reloaded = await listed(owner.client, projectId);
    expect(reloaded.map((c) => [c.title, c.order_index])).toEqual([
      ['Four', 0],
      ['One', 1],
      ['Two', 2],
      ['Three', 3],
    ]);
    expect(shown.map((c) => c.id)).toEqual(reloaded.map((c) => c.id));
  });

  it('saves content, derived title and status, and reads them back normalised', async () => {
    const projectId = await projectWith(['One', 'Two']);
    const [first] = await listed(owner.client, projectId);
    written(
      await saveChapterContent(owner.client, first!.id, '<h1>Harbour</h1><p>Gulls.</p>', 'Harbour'),
    );
    written(await setChapterStatus(owner.client, first!.id, 'revision'));
    const exported = must(await fetchChaptersForExport(owner.client, projectId));
    expect(exported[0]).toEqual({
      id: first!.id,
      project_id: projectId,
      title: 'Harbour',
      content: '<h1>Harbour</h1><p>Gulls.</p>',
      order_index: 0,
    });
    expect((await listed(owner.client, projectId))[0]?.status).toBe('revision');

    // A status written by something else reads as no status.
    await service.from('chapters').update({ status: 'done' }).eq('id', first!.id);
    const again = (await listed(owner.client, projectId))[0]!;
    expect('status' in again).toBe(false);
  });

  it('gives the contents of several projects for word totals', async () => {
    const one = await projectWith(['A', 'B']);
    const two = await projectWith(['C']);
    const contents = must(await fetchChapterContents(owner.client, [one, two]));
    expect(contents.map((c) => [c.project_id, c.content]).sort()).toEqual(
      [
        [one, '<p>A</p>'],
        [one, '<p>B</p>'],
        [two, '<p>C</p>'],
      ].sort(),
    );
  });

  it('shows nothing of the project to a writer without access', async () => {
    const projectId = await projectWith(['One']);
    expect(await fetchProjectChapters(stranger.client, projectId)).toEqual({
      data: [],
      error: null,
    });
    expect(await fetchProjectTitle(stranger.client, projectId)).toEqual({
      data: null,
      error: null,
    });
  });

  it('reports a lost save and rolls a reorder back when the writer may no longer write', async () => {
    const projectId = await projectWith(['One', 'Two']);
    const chapters = await listed(editor.client, projectId);
    const removed = await service
      .from('project_members')
      .delete()
      .eq('project_id', projectId)
      .eq('user_id', editor.id);
    if (removed.error) throw new Error(removed.error.message);

    const save = await saveChapterContent(editor.client, chapters[0]!.id, '<p>late</p>', 'Late');
    expect(save.error?.code).toBe(CLOUD_ERROR_CODES.nothingSaved);

    const shown: string[][] = [];
    const outcome = await reorderChapters(editor.client, {
      chapters,
      draggedId: chapters[1]!.id,
      targetId: chapters[0]!.id,
      place: 'before',
      show: (list) => shown.push(list.map((c) => c.title)),
    });
    expect(outcome.kind).toBe('rolledBack');
    expect(shown).toEqual([
      ['Two', 'One'],
      ['One', 'Two'],
    ]);
    expect((await listed(owner.client, projectId)).map((c) => [c.title, c.content])).toEqual([
      ['One', '<p>One</p>'],
      ['Two', '<p>Two</p>'],
    ]);
  });

  it('deletes a chapter', async () => {
    const projectId = await projectWith(['One', 'Two']);
    const [first] = await listed(owner.client, projectId);
    written(await deleteChapter(owner.client, first!.id));
    expect((await listed(owner.client, projectId)).map((c) => c.title)).toEqual(['Two']);
  });
});

describe('projects through the records module', () => {
  it('moves updated_at forward when the project is marked edited', async () => {
    const projectId = await projectWith([]);
    await service
      .from('projects')
      .update({ updated_at: '2020-01-01T00:00:00Z' })
      .eq('id', projectId);
    written(await markProjectEdited(owner.client, projectId));
    const row = await service.from('projects').select('updated_at').eq('id', projectId).single();
    expect(Date.parse(String(row.data?.updated_at))).toBeGreaterThan(
      Date.parse('2025-01-01T00:00:00Z'),
    );
  });

  it('loads the project for the canvas and its access facts', async () => {
    const projectId = await projectWith([], 'Harbour Lights');
    expect(must(await fetchProjectForCanvas(owner.client, projectId))).toMatchObject({
      id: projectId,
      user_id: owner.id,
      title: 'Harbour Lights',
      notes: '',
      layout_settings: null,
      event: null,
    });
    expect(must(await fetchProjectAccess(editor.client, projectId, { withId: true }))).toEqual({
      id: projectId,
      user_id: owner.id,
      members: [{ user_id: editor.id, role: 'editor' }],
      event: null,
    });
  });
});

describe('manuscript settings through the records module', () => {
  const chosen: ManuscriptSettings = {
    ...BASE_DEFAULTS,
    pageSize: 'folio',
    fontFamily: "'PT Serif', 'Palatino Linotype', Palatino, serif",
    fontSize: 12.5,
    lineHeight: 2,
    indentEnabled: true,
    indentValue: 0.75,
    espaciadoParrafos: 0.5,
    spellcheckEnabled: false,
  };

  it('gives the base defaults for a project that has no settings yet', async () => {
    const projectId = await projectWith([]);
    expect(await loadProjectSettings(owner.client, projectId)).toEqual(BASE_DEFAULTS);
  });

  it('saves and loads back what was chosen, one row per project', async () => {
    const projectId = await projectWith([]);
    expect(await saveProjectSettings(owner.client, projectId, chosen)).toEqual({
      data: null,
      error: null,
    });
    expect(await loadProjectSettings(owner.client, projectId)).toEqual(chosen);

    // An older version left a header behind; saving again clears it and still keeps one row.
    await service
      .from('project_settings')
      .update({ header_text: 'Old header' })
      .eq('project_id', projectId);
    written(await saveProjectSettings(editor.client, projectId, { ...chosen, fontSize: 14 }));
    const rows = await service.from('project_settings').select('*').eq('project_id', projectId);
    expect(rows.data).toHaveLength(1);
    expect(rows.data?.[0]).toMatchObject({
      header_text: '',
      footer_text: '',
      show_page_numbers: false,
      header_align: 'center',
      footer_align: 'center',
    });
    expect((await loadProjectSettings(owner.client, projectId)).fontSize).toBe(14);
  });

  it('gives a writer without access the base defaults, and refuses their save', async () => {
    const projectId = await projectWith([]);
    written(await saveProjectSettings(owner.client, projectId, { ...chosen, fontSize: 14 }));
    expect(await loadProjectSettings(stranger.client, projectId)).toEqual(BASE_DEFAULTS);
    const answer = await saveProjectSettings(stranger.client, projectId, BASE_DEFAULTS);
    expect(answer.error?.code).toBe('42501');
    expect((await loadProjectSettings(owner.client, projectId)).fontSize).toBe(14);
  });

  it('a change from a form loaded before another writer’s change keeps theirs', async () => {
    const projectId = await projectWith([]);
    // The first change of a project without a row writes the whole row.
    written(await saveProjectSettingsChanges(owner.client, projectId, chosen, BASE_DEFAULTS));
    expect(await loadProjectSettings(owner.client, projectId)).toEqual(chosen);
    const ownersForm = await loadProjectSettings(owner.client, projectId);
    const editorsForm = await loadProjectSettings(editor.client, projectId);

    written(
      await saveProjectSettingsChanges(
        editor.client,
        projectId,
        { ...editorsForm, fontSize: 16 },
        editorsForm,
      ),
    );
    // The owner's form still shows the old size; only the page size is theirs to send.
    written(
      await saveProjectSettingsChanges(
        owner.client,
        projectId,
        { ...ownersForm, pageSize: 'A5' },
        ownersForm,
      ),
    );

    expect(await loadProjectSettings(owner.client, projectId)).toMatchObject({
      fontSize: 16,
      pageSize: 'A5',
      lineHeight: 2,
    });
    const refused = await saveProjectSettingsChanges(
      stranger.client,
      projectId,
      { ...ownersForm, fontSize: 30 },
      ownersForm,
    );
    expect(refused.error).not.toBeNull();
    expect((await loadProjectSettings(owner.client, projectId)).fontSize).toBe(16);
  });
});
