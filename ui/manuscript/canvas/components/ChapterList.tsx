/** The chapters panel: the list, its row menus, renaming, drag reordering and the word figures. */
import {
  useMemo,
  useState,
  type CSSProperties,
  type KeyboardEvent,
  type PointerEvent,
} from 'react';
import { useTranslation } from 'react-i18next';
import type { ChapterRecord, ChapterStatus, DropPlace } from '../../records';
import { startPointerDrag } from './pointerDrag';
import { displayLocale } from '../../../foundation/i18n';

export interface ChapterListProps {
  chapters: readonly ChapterRecord[];
  openId: string | null;
  editable: boolean;
  liveCount: number;
  total: number;
  /** The event's word cap, when there is one. */
  wordCap: number | null;
  /** The event allows no more chapters. */
  chapterLimitReached: boolean;
  onOpen(id: string): void;
  onCreate(): void;
  onRename(id: string, title: string): void;
  onStatus(id: string, status: ChapterStatus): void;
  onDelete(id: string): void;
  onVersions(): void;
  onReorder(draggedId: string, targetId: string, place: DropPlace): void;
}

const STATUS_ITEMS: readonly { status: ChapterStatus; key: string }[] = [
  { status: 'boceto', key: 'editor.mark_draft' },
  { status: 'revision', key: 'editor.mark_review' },
  { status: 'terminado', key: 'editor.mark_done' },
];

/** A chapter with a status shows its status colour, even when open. */
function rowClass(chapter: ChapterRecord, open: boolean): string {
  if (chapter.status === 'terminado') return 'chapter-row chapter-row--done';
  if (chapter.status === 'revision') return 'chapter-row chapter-row--review';
  return open ? 'chapter-row chapter-row--open' : 'chapter-row';
}

/** Below a row's middle the dragged chapter goes after it, above it before. */
export function dropPlaceFor(pointerY: number, row: { top: number; height: number }): DropPlace {
  return pointerY > row.top + row.height / 2 ? 'after' : 'before';
}

/** Room the row menu needs below its button before it opens upwards instead. */
const MENU_ROOM = 280;
const MENU_WIDTH = 192;

/**
 * The row menu is placed on the window, not in the list: the list scrolls and
 * the panel clips, and either would cut the menu of a row near the bottom.
 */
function menuPlaceFor(button: DOMRect): CSSProperties {
  const left = Math.max(8, Math.round(button.right - MENU_WIDTH));
  return window.innerHeight - button.bottom < MENU_ROOM
    ? { left, bottom: Math.round(window.innerHeight - button.top + 4) }
    : { left, top: Math.round(button.bottom + 4) };
}

/** The row under the pointer, if it belongs to this list. */
function rowAt(x: number, y: number, list: Element | null): HTMLElement | null {
  const hit = document.elementFromPoint(x, y);
  const row = hit instanceof Element ? hit.closest<HTMLElement>('[data-chapter-id]') : null;
  return row && list?.contains(row) ? row : null;
}

function GripIcon() {
  return (
    <svg width="10" height="16" viewBox="0 0 10 16" aria-hidden="true">
      {[3, 8, 13].flatMap((cy) => [
        <circle key={`a${cy}`} cx="2.5" cy={cy} r="1.4" />,
        <circle key={`b${cy}`} cx="7.5" cy={cy} r="1.4" />,
      ])}
    </svg>
  );
}

export function ChaptersHeader({ projectTitle }: { projectTitle: string }) {
  const { t } = useTranslation();
  return (
    <div className="chapters-panel-heading">
      <div className="canvas-kicker">{t('editor.panel_chapters')}</div>
      <h2 className="chapters-panel-title" title={projectTitle || t('editor.untitled_project')}>
        {projectTitle || t('editor.untitled_project')}
      </h2>
    </div>
  );
}

export function ChapterList(props: ChapterListProps) {
  const { t } = useTranslation();
  const [renamingId, setRenamingId] = useState<string | null>(null);
  const [draft, setDraft] = useState('');
  const [menuId, setMenuId] = useState<string | null>(null);
  const [menuPlace, setMenuPlace] = useState<CSSProperties>({});
  const [drag, setDrag] = useState<{ id: string; overId: string | null } | null>(null);
  const [listEl, setListEl] = useState<HTMLUListElement | null>(null);
  // Rebuilt only with the language: the list renders at every live recount.
  const locale = displayLocale();
  const numbers = useMemo(() => new Intl.NumberFormat(locale), [locale]);
  const capReached = props.wordCap !== null && props.total >= props.wordCap;

  const startRename = (chapter: ChapterRecord) => {
    if (!props.editable) return;
    setMenuId(null);
    setRenamingId(chapter.id);
    setDraft(chapter.title);
  };
  const commitRename = () => {
    if (renamingId === null) return;
    const id = renamingId;
    setRenamingId(null);
    props.onRename(id, draft);
  };
  const onTitleKey = (event: KeyboardEvent, id: string) => {
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      props.onOpen(id);
    }
  };

  const onGripDown = (event: PointerEvent, id: string) => {
    if (!props.editable) return;
    setMenuId(null);
    setDrag({ id, overId: null });
    startPointerDrag(event, {
      move: (e) => {
        const row = rowAt(e.clientX, e.clientY, listEl);
        const overId = row?.dataset.chapterId ?? null;
        setDrag({ id, overId: overId === id ? null : overId });
      },
      end: (e) => {
        setDrag(null);
        if (!e) return;
        const row = rowAt(e.clientX, e.clientY, listEl);
        const targetId = row?.dataset.chapterId;
        if (!row || !targetId || targetId === id) return;
        props.onReorder(id, targetId, dropPlaceFor(e.clientY, row.getBoundingClientRect()));
      },
    });
  };

  return (
    <div className="chapters-panel-body">
      <ul className="chapter-rows" ref={setListEl}>
        {props.chapters.map((chapter) => {
          const open = chapter.id === props.openId;
          const classes = [rowClass(chapter, open)];
          if (drag?.id === chapter.id) classes.push('chapter-row--dragging');
          if (drag?.overId === chapter.id) classes.push('chapter-row--drop-target');
          if (menuId === chapter.id) classes.push('chapter-row--menu-open');
          return (
            <li
              key={chapter.id}
              className={classes.join(' ')}
              data-chapter-id={chapter.id}
              data-open={open}
              data-status={chapter.status ?? ''}
            >
              {props.editable && (
                <span
                  className="chapter-grip"
                  aria-label={t('editor.chapter_drag_handle_aria')}
                  title={t('editor.chapter_drag_handle_aria')}
                  data-testid="chapter-grip"
                  onPointerDown={(e) => onGripDown(e, chapter.id)}
                >
                  <GripIcon />
                </span>
              )}
              {renamingId === chapter.id ? (
                <input
                  className="chapter-rename"
                  aria-label={t('editor.rename')}
                  value={draft}
                  autoFocus
                  onChange={(e) => setDraft(e.target.value)}
                  onBlur={commitRename}
                  onKeyDown={(e) => {
                    if (e.key === 'Enter') commitRename();
                    if (e.key === 'Escape') setRenamingId(null);
                  }}
                />
              ) : (
                <span
                  className="chapter-title"
                  role="button"
                  tabIndex={0}
                  title={chapter.title}
                  onClick={() => props.onOpen(chapter.id)}
                  onKeyDown={(e) => onTitleKey(e, chapter.id)}
                  onDoubleClick={() => startRename(chapter)}
                >
                  {chapter.title}
                </span>
              )}
              {props.editable && (
                <button
                  type="button"
                  className="chapter-menu-button"
                  aria-label={t('editor.chapter_menu_aria')}
                  aria-expanded={menuId === chapter.id}
                  onClick={(e) => {
                    if (menuId === chapter.id) return setMenuId(null);
                    setMenuPlace(menuPlaceFor(e.currentTarget.getBoundingClientRect()));
                    setMenuId(chapter.id);
                  }}
                >
                  ⋯
                </button>
              )}
              {props.editable && menuId === chapter.id && (
                <div
                  className="chapter-menu"
                  role="menu"
                  style={menuPlace}
                  onMouseLeave={() => setMenuId(null)}
                >
                  <button type="button" role="menuitem" onClick={() => startRename(chapter)}>
                    {t('editor.rename')}
                  </button>
                  <hr />
                  {STATUS_ITEMS.map((item) => (
                    <button
                      key={item.status}
                      type="button"
                      role="menuitem"
                      onClick={() => {
                        setMenuId(null);
                        props.onStatus(chapter.id, item.status);
                      }}
                    >
                      {t(item.key)}
                    </button>
                  ))}
                  {open && (
                    <button
                      type="button"
                      role="menuitem"
                      onClick={() => {
                        setMenuId(null);
                        props.onVersions();
                      }}
                    >
                      {t('editor.versions_menu_item')}
                    </button>
                  )}
                  <hr />
                  <button
                    type="button"
                    role="menuitem"
                    className="chapter-menu-danger"
                    onClick={() => {
                      setMenuId(null);
                      props.onDelete(chapter.id);
                    }}
                  >
                    {t('common.delete')}
                  </button>
                </div>
              )}
            </li>
          );
        })}
      </ul>
      {props.editable && (
        <div className="chapter-new-area">
          <button
            type="button"
            className="chapter-new"
            disabled={props.chapterLimitReached}
            title={props.chapterLimitReached ? t('editor.event_chapter_limit_hint') : undefined}
            onClick={props.onCreate}
          >
            {t('editor.new_chapter')}
          </button>
          {props.chapterLimitReached && (
            <p className="chapter-limit-hint" data-testid="chapter-limit-hint">
              {t('editor.event_chapter_limit_hint')}
            </p>
          )}
        </div>
      )}
      <footer
        className={`chapters-panel-footer${capReached ? ' chapters-panel-footer--over' : ''}`}
        data-testid="word-figures"
        data-over-cap={capReached}
      >
        <span>
          {t('editor.words')}:{' '}
          <strong data-testid="live-words">{numbers.format(props.liveCount)}</strong>
          {capReached && (
            <span className="chapters-panel-warning" aria-hidden="true">
              {' '}
              ⚠
            </span>
          )}
        </span>
        <span>
          {t('editor.total_words')}:{' '}
          <strong data-testid="total-words">{numbers.format(props.total)}</strong>
          {props.wordCap !== null && (
            <span data-testid="word-cap"> / {numbers.format(props.wordCap)}</span>
          )}
        </span>
      </footer>
    </div>
  );
}
