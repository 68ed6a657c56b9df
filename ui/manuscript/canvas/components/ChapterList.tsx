/** The chapters panel: the list, its row menus, renaming and the word figures. */
import { useState, type KeyboardEvent } from 'react';
import { useTranslation } from 'react-i18next';
import type { ChapterRecord, ChapterStatus } from '../../records';

export interface ChapterListProps {
  projectTitle: string;
  chapters: readonly ChapterRecord[];
  openId: string | null;
  editable: boolean;
  liveCount: number;
  total: number;
  onOpen(id: string): void;
  onCreate(): void;
  onRename(id: string, title: string): void;
  onStatus(id: string, status: ChapterStatus): void;
  onDelete(id: string): void;
}

const STATUS_ITEMS: readonly { status: ChapterStatus; key: string }[] = [
  { status: 'boceto', key: 'editor.mark_draft' },
  { status: 'revision', key: 'editor.mark_review' },
  { status: 'terminado', key: 'editor.mark_done' },
];

function rowClass(chapter: ChapterRecord, open: boolean): string {
  if (chapter.status === 'terminado') return 'chapter-row chapter-row--done';
  if (chapter.status === 'revision') return 'chapter-row chapter-row--review';
  return open ? 'chapter-row chapter-row--open' : 'chapter-row';
}

export function ChapterList(props: ChapterListProps) {
  const { t, i18n } = useTranslation();
  const [renamingId, setRenamingId] = useState<string | null>(null);
  const [draft, setDraft] = useState('');
  const [menuId, setMenuId] = useState<string | null>(null);
  const numbers = new Intl.NumberFormat(i18n.language === 'es' ? 'es-ES' : 'en-US');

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

  return (
    <aside className="canvas-panel chapters-panel" data-testid="chapters-panel">
      <header className="canvas-panel-header">
        <div className="chapters-panel-kicker">{t('editor.panel_chapters')}</div>
        <h2 className="chapters-panel-title">
          {props.projectTitle || t('editor.untitled_project')}
        </h2>
      </header>
      <ul className="chapter-rows">
        {props.chapters.map((chapter) => {
          const open = chapter.id === props.openId;
          return (
            <li
              key={chapter.id}
              className={rowClass(chapter, open)}
              data-chapter-id={chapter.id}
              data-open={open}
              data-status={chapter.status ?? ''}
            >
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
                  onClick={() => setMenuId(menuId === chapter.id ? null : chapter.id)}
                >
                  ⋯
                </button>
              )}
              {props.editable && menuId === chapter.id && (
                <div className="chapter-menu" role="menu" onMouseLeave={() => setMenuId(null)}>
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
        <button type="button" className="chapter-new" onClick={props.onCreate}>
          {t('editor.new_chapter')}
        </button>
      )}
      <footer className="chapters-panel-footer" data-testid="word-figures">
        <span>
          {t('editor.words')}:{' '}
          <strong data-testid="live-words">{numbers.format(props.liveCount)}</strong>
        </span>
        <span>
          {t('editor.total_words')}:{' '}
          <strong data-testid="total-words">{numbers.format(props.total)}</strong>
        </span>
      </footer>
    </aside>
  );
}
