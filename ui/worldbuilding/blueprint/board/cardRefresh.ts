/**
 * The card refresh of one open board. Every three seconds it first asks only
 * when the rows behind the board's cards last changed (ids and update times);
 * only chapters that changed are read in full, and the wiki summary is read
 * only when an entry on the board changed. The revision signal of this
 * window forces a full read.
 */
import type { SupabaseClient } from '@supabase/supabase-js';
import { loadWikiLibrarySummary } from '../../wiki';
import { loadChapterStamps, loadChapters } from '../api';
import {
  applyChapters,
  applyWikiEntries,
  entryIndex,
  isChapterCard,
  isWikiCard,
  type ChapterFacts,
} from '../model/refresh';
import type { BoardNode } from '../model/types';

export const REFRESH_INTERVAL_MS = 3000;

const WIKI_TABLES: Record<string, string> = {
  character: 'wiki_characters',
  location: 'wiki_locations',
  power: 'power_systems',
  faction: 'wiki_factions',
  bestiary: 'wiki_bestiary',
  flora: 'wiki_flora',
  artifact: 'wiki_artifacts',
  note: 'wiki_free_notes',
};

export class CardRefresher {
  private chapters = new Map<string, { stamp: string; facts: ChapterFacts }>();
  private wikiStamps = new Map<string, string>();

  constructor(
    private readonly cloud: SupabaseClient,
    private readonly projectId: string,
  ) {}

  /**
   * The nodes with every card brought up to date; the same list when nothing
   * changed. `force` reads everything again (load, wiki revision signal).
   */
  async refresh(nodes: BoardNode[], force: boolean): Promise<BoardNode[]> {
    let next = nodes;
    if (nodes.some(isChapterCard)) next = await this.refreshChapters(next, force);
    if (nodes.some(isWikiCard)) next = await this.refreshWiki(next, force);
    return next;
  }

  private async refreshChapters(nodes: BoardNode[], force: boolean): Promise<BoardNode[]> {
    const stamps = await loadChapterStamps(this.cloud, this.projectId);
    if (!stamps) return nodes;
    const onBoard = new Set(nodes.filter(isChapterCard).map((n) => String(n.data.wikiId ?? '')));
    const stale = [...onBoard].filter((id) => {
      const stamp = stamps.get(id);
      if (stamp === undefined) return false;
      return force || this.chapters.get(id)?.stamp !== stamp;
    });
    if (stale.length > 0) {
      const rows = await loadChapters(this.cloud, this.projectId, stale);
      if (!rows) return nodes;
      for (const row of rows)
        this.chapters.set(row.id, { stamp: stamps.get(row.id) ?? '', facts: row });
    }
    const known = new Map<string, ChapterFacts>();
    for (const id of onBoard) {
      const cached = this.chapters.get(id);
      if (cached && stamps.has(id)) known.set(id, cached.facts);
    }
    return applyChapters(nodes, known);
  }

  /** Forgets what was read, so the next round reads every card again. */
  forget(): void {
    this.chapters.clear();
    this.wikiStamps.clear();
  }

  /**
   * When each wiki entry behind a card last changed, or null when any of the
   * reads failed. Nothing is remembered here: the stamps count as seen only
   * once the summary that carries those entries was read too.
   */
  private async wikiStampsNow(nodes: BoardNode[]): Promise<Map<string, string> | null> {
    const byKind = new Map<string, Set<string>>();
    for (const node of nodes) {
      if (!isWikiCard(node)) continue;
      const kind = String(node.data.kind);
      if (!byKind.has(kind)) byKind.set(kind, new Set());
      byKind.get(kind)!.add(String(node.data.wikiId));
    }
    const answers = await Promise.all(
      [...byKind].map(async ([kind, ids]) => {
        const table = WIKI_TABLES[kind];
        if (!table) return null;
        const { data, error } = await this.cloud
          .from(table)
          .select('id,updated_at')
          .eq('project_id', this.projectId)
          .in('id', [...ids]);
        return error || !Array.isArray(data)
          ? null
          : { kind, rows: data as Record<string, unknown>[] };
      }),
    );
    const stamps = new Map<string, string>();
    for (const answer of answers) {
      if (!answer) return null;
      for (const row of answer.rows) {
        stamps.set(`${answer.kind}:${String(row.id)}`, String(row.updated_at ?? ''));
      }
    }
    return stamps;
  }

  private async refreshWiki(nodes: BoardNode[], force: boolean): Promise<BoardNode[]> {
    try {
      const stamps = await this.wikiStampsNow(nodes);
      if (!stamps) return nodes;
      const changed = [...stamps].some(([key, stamp]) => this.wikiStamps.get(key) !== stamp);
      if (!changed && !force) return nodes;
      const sections = await loadWikiLibrarySummary(this.cloud, this.projectId);
      // A section that could not be read arrives empty: its entries are not
      // current, so their stamps stay unseen and the next round asks again.
      const found = entryIndex(sections);
      for (const [key, stamp] of stamps) {
        if (found.has(key)) this.wikiStamps.set(key, stamp);
        else this.wikiStamps.delete(key);
      }
      return applyWikiEntries(nodes, sections);
    } catch (error) {
      console.warn('[blueprint] no se pudieron actualizar las tarjetas del wiki:', error);
      // A failed read must not leave stamps that claim the cards are current.
      this.wikiStamps.clear();
      return nodes;
    }
  }
}
