/** The collapsible library beside the board: chapters, the wiki, templates and playlists. */
import { useState, type DragEvent, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import type { SupabaseClient } from '@supabase/supabase-js';
import type { WikiLibraryEntry } from '../../../wiki';
import {
  libraryItem,
  PENDING_DRAG_TYPE,
  playlistItem,
  templateItem,
  type PendingItem,
} from '../../model/placement';
import { TEMPLATE_GROUPS, templateById } from '../../model/templates';
import {
  readSidebarState,
  writeSidebarState,
  type SectionKey,
  type SidebarState,
} from '../sidebarState';
import { useLibraryData } from '../useLibraryData';

const SECTION_ICONS: Record<string, string> = {
  personajes: '👤',
  localizaciones: '📍',
  poder: '✨',
  facciones: '👥',
  bestiario: '🐞',
  flora: '🌿',
  objetos_legendarios: '🗡️',
  notas: '📄',
  chapters: '📖',
  template: '⑂',
  playlist: '♫',
};

export interface LibraryPanelProps {
  cloud: SupabaseClient;
  projectId: string;
  userId: string;
  readOnly: boolean;
  onPick(item: PendingItem): void;
}

interface Row {
  key: string;
  icon: string;
  title: string;
  tooltip: string;
  item: PendingItem;
  draggable?: boolean;
}

function Section(props: {
  sectionKey: SectionKey;
  name: string;
  rows: Row[];
  open: boolean;
  readOnly: boolean;
  onToggle(): void;
  onPick(item: PendingItem): void;
}) {
  const { t } = useTranslation();
  const onDragStart = (row: Row) => (event: DragEvent) => {
    event.dataTransfer.setData(PENDING_DRAG_TYPE, JSON.stringify(row.item));
    event.dataTransfer.effectAllowed = 'copy';
  };
  return (
    <div
      className={`bp-lib-section${props.open ? ' bp-lib-section--open' : ''}`}
      data-section={props.sectionKey}
    >
      <button
        type="button"
        className="bp-lib-toggle"
        aria-expanded={props.open}
        onClick={props.onToggle}
      >
        <span>{props.name}</span>
        <span className="bp-lib-count">{props.rows.length}</span>
      </button>
      {props.open && (
        <ul className="bp-lib-items">
          {props.rows.length === 0 && (
            <li className="bp-lib-empty">{t('wiki.library.empty_section')}</li>
          )}
          {props.rows.map((row) => (
            <li key={row.key}>
              <button
                type="button"
                className="bp-lib-item"
                title={row.tooltip}
                aria-disabled={props.readOnly}
                draggable={Boolean(row.draggable) && !props.readOnly}
                onDragStart={row.draggable && !props.readOnly ? onDragStart(row) : undefined}
                onClick={() => !props.readOnly && props.onPick(row.item)}
              >
                <span className="bp-lib-icon" aria-hidden="true">
                  {row.icon}
                </span>
                <span className="bp-lib-title">{row.title}</span>
                <span className="bp-lib-plus" aria-hidden="true">
                  +
                </span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

function Block({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="bp-lib-block">
      <h3 className="bp-lib-heading">{title}</h3>
      {children}
    </section>
  );
}

export function LibraryPanel(props: LibraryPanelProps) {
  const { t } = useTranslation();
  const [state, setState] = useState<SidebarState>(() => readSidebarState());
  const { sections, loading, playlists } = useLibraryData(
    props.cloud,
    props.projectId,
    props.userId,
  );

  const change = (next: SidebarState) => {
    setState(next);
    writeSidebarState(next);
  };
  const toggle = (key: SectionKey) =>
    change({ ...state, openSections: { ...state.openSections, [key]: !state.openSections[key] } });

  const entryRows = (entries: WikiLibraryEntry[], icon: string): Row[] =>
    entries.map((entry) => ({
      key: entry.wikiId,
      icon,
      title: entry.title || t('wiki.common.unnamed'),
      tooltip: t('wiki.library.place_on_canvas'),
      item: libraryItem(entry),
    }));

  const section = (key: SectionKey, name: string, rows: Row[]) => (
    <Section
      key={key}
      sectionKey={key}
      name={name}
      rows={rows}
      open={state.openSections[key]}
      readOnly={props.readOnly}
      onToggle={() => toggle(key)}
      onPick={props.onPick}
    />
  );

  const chapters = sections.find((s) => s.categoryId === 'chapters');
  const wiki = sections.filter((s) => s.categoryId !== 'chapters');

  return (
    <aside
      className={`blueprint-wiki-sidebar${state.collapsed ? ' blueprint-wiki-sidebar--collapsed' : ''}`}
    >
      <div className="bp-lib-header">
        <button
          type="button"
          className="bp-lib-collapse"
          title={state.collapsed ? t('wiki.library.show') : t('wiki.library.hide')}
          aria-label={state.collapsed ? t('wiki.library.show') : t('wiki.library.hide')}
          onClick={() => change({ ...state, collapsed: !state.collapsed })}
        >
          {state.collapsed ? '›' : '‹'}
        </button>
      </div>
      {!state.collapsed && (
        <div className="bp-lib-body">
          {!props.projectId ? (
            <p className="bp-lib-note">{t('wiki.library.no_project')}</p>
          ) : (
            <>
              {loading && sections.length === 0 && (
                <p className="bp-lib-note">{t('wiki.library.loading')}</p>
              )}
              <Block title={t('wiki.library.chapters')}>
                {section(
                  'chapters',
                  t('wiki.library.chapters'),
                  entryRows(chapters?.entries ?? [], SECTION_ICONS.chapters!),
                )}
              </Block>
              <Block title={t('wiki.library.title')}>
                {wiki.map((s) =>
                  section(
                    s.categoryId as SectionKey,
                    t(`wiki.categories.${s.categoryId}`),
                    entryRows(s.entries, SECTION_ICONS[s.categoryId] ?? '•'),
                  ),
                )}
              </Block>
              <Block title={t('wiki.library.templates')}>
                {TEMPLATE_GROUPS.map((group) =>
                  section(
                    `tplGroup_${group.key}`,
                    t(group.nameKey),
                    group.templates.map((id) => ({
                      key: id,
                      icon: SECTION_ICONS.template!,
                      title: t(templateById(id)!.nameKey),
                      tooltip: t('wiki.library.place_template_on_canvas'),
                      item: templateItem(id),
                    })),
                  ),
                )}
              </Block>
              <Block title={t('wiki.library.music')}>
                {section(
                  'musicGroup_playlists',
                  t('wiki.library.playlists'),
                  playlists.map((p) => ({
                    key: p.id,
                    icon: SECTION_ICONS.playlist!,
                    title: p.name || t('wiki.common.unnamed'),
                    tooltip: t('wiki.library.place_on_canvas'),
                    item: playlistItem(p),
                    draggable: true,
                  })),
                )}
              </Block>
            </>
          )}
        </div>
      )}
    </aside>
  );
}
