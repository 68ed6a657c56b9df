/** "Replace variables": find a text in the open chapter or in every chapter and replace it. */
import './replace.css';
import { useId, useMemo, useRef, useState, type FormEvent } from 'react';
import { useTranslation } from 'react-i18next';
import type { Node as DocNode } from '@tiptap/pm/model';
import { Modal } from '../../../foundation/dialogs';
import type { ChapterRecord } from '../../records';
import {
  applyReplacement,
  countInDocument,
  parseChapter,
  type ReplaceScope,
  type ReplaceWrite,
} from '../replaceText';

export interface ReplaceDialogProps {
  chapters: ChapterRecord[];
  openChapterId: string;
  /** The open chapter as the editor holds it now. */
  readOpenHtml(): string;
  editable: boolean;
  /**
   * Stops the autosave and sends every pending save first; answers the
   * chapters as the cloud now holds them, or null when a save did not get
   * through (nothing is replaced then).
   */
  settleSaves(): Promise<ChapterRecord[] | null>;
  /** Stores one replaced chapter after any save of it under way. */
  write: ReplaceWrite;
  /**
   * The replacement is stored. `updated` is the whole chapter list in its
   * order, the changed chapters with their new content and title; when
   * `openChanged`, the editor must be rebuilt from the open chapter's new
   * content (and text pending from before the replacement dropped).
   */
  onApplied(result: { updated: ChapterRecord[]; openChanged: boolean; count: number }): void;
  onClose(): void;
}

type Message = 'empty-find' | 'no-matches' | 'failed' | null;

const MESSAGE_KEYS: Record<Exclude<Message, null>, string> = {
  'empty-find': 'editor.variable_replace_empty_find',
  'no-matches': 'editor.variable_replace_no_matches',
  failed: 'editor.variable_replace_error',
};

export function ReplaceDialog(props: ReplaceDialogProps) {
  const { t } = useTranslation();
  const titleId = useId();
  const [find, setFind] = useState('');
  const [replacement, setReplacement] = useState('');
  const [scope, setScope] = useState<ReplaceScope>('current');
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<Message>(null);
  const busyRef = useRef(false);

  // Each chapter is parsed once while the dialog is open; the count then
  // only walks text nodes as the writer types the find text.
  const { readOpenHtml, chapters, openChapterId } = props;
  // The editor sits under the dialog and cannot change meanwhile; it is read
  // once for counting (a parent passing a new reader each render must not
  // make every keystroke in the field parse the chapter again).
  const [openDoc] = useState(() => parseChapter(readOpenHtml()));
  const parsed = useRef(new Map<string, { content: string; doc: DocNode }>());
  const docOf = (chapter: ChapterRecord): DocNode => {
    if (chapter.id === openChapterId) return openDoc;
    const known = parsed.current.get(chapter.id);
    if (known && known.content === chapter.content) return known.doc;
    const doc = parseChapter(chapter.content);
    parsed.current.set(chapter.id, { content: chapter.content, doc });
    return doc;
  };

  const needle = find.trim();
  const tally = useMemo(() => {
    if (needle === '') return { occurrences: 0, chapters: 0 };
    const inScope =
      scope === 'all' ? chapters : chapters.filter((chapter) => chapter.id === openChapterId);
    let occurrences = 0;
    let touched = 0;
    for (const chapter of inScope) {
      const found = countInDocument(docOf(chapter), needle);
      occurrences += found;
      if (found > 0) touched += 1;
    }
    return { occurrences, chapters: touched };
    // docOf reads refs and the memoised open document only.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [needle, scope, chapters, openChapterId, openDoc]);

  const preview =
    tally.occurrences === 0
      ? t('editor.variable_replace_preview_none')
      : scope === 'all'
        ? t('editor.variable_replace_preview_all', {
            occurrences: tally.occurrences,
            chapters: tally.chapters,
          })
        : t(
            tally.occurrences === 1
              ? 'editor.variable_replace_preview_one'
              : 'editor.variable_replace_preview_many',
            { count: tally.occurrences },
          );

  const openTitle = chapters.find((chapter) => chapter.id === openChapterId)?.title ?? '';
  const canApply = props.editable && !busy && needle !== '' && tally.occurrences > 0;

  const apply = async (event?: FormEvent) => {
    event?.preventDefault();
    if (!props.editable || busyRef.current) return;
    if (needle === '') return setMessage('empty-find');
    if (tally.occurrences === 0) return setMessage('no-matches');
    setMessage(null);
    busyRef.current = true;
    setBusy(true);
    const settled = await props.settleSaves();
    if (settled === null) {
      busyRef.current = false;
      setBusy(false);
      return setMessage('failed');
    }
    const outcome = await applyReplacement({
      write: props.write,
      chapters: settled,
      openChapterId,
      openHtml: readOpenHtml(),
      scope,
      find,
      replacement,
    });
    busyRef.current = false;
    setBusy(false);
    if (outcome.kind !== 'replaced') return setMessage(outcome.kind);
    props.onApplied({
      updated: outcome.chapters,
      openChanged: outcome.openChanged,
      count: outcome.count,
    });
    props.onClose();
  };

  const dismiss = () => {
    if (!busyRef.current) props.onClose();
  };
  const disabled = !props.editable || busy;

  return (
    <Modal
      labelledBy={titleId}
      onDismiss={dismiss}
      // Above the frame's top bar, like the other canvas dialogs.
      zIndex={30000}
      maxWidth={520}
      className="replace-dialog"
    >
      <form onSubmit={(event) => void apply(event)} data-testid="replace-dialog">
        <header className="replace-dialog-header">
          <div>
            <h2 id={titleId} className="modal-title">
              {t('editor.variable_replace_modal_title')}
            </h2>
            <div className="replace-dialog-scope-name">
              {scope === 'all' ? t('editor.variable_replace_scope_all') : openTitle}
            </div>
          </div>
          <button
            type="button"
            className="replace-dialog-close"
            aria-label={t('editor.variable_replace_close_aria')}
            onClick={dismiss}
          >
            ×
          </button>
        </header>
        <label className="replace-field">
          <span>{t('editor.variable_replace_find_label')}</span>
          <input
            name="find"
            autoFocus
            value={find}
            disabled={disabled}
            placeholder={t('editor.variable_replace_find_placeholder')}
            onChange={(event) => {
              setFind(event.target.value);
              setMessage(null);
            }}
          />
        </label>
        <label className="replace-field">
          <span>{t('editor.variable_replace_with_label')}</span>
          <input
            name="replacement"
            value={replacement}
            disabled={disabled}
            placeholder={t('editor.variable_replace_with_placeholder')}
            onChange={(event) => setReplacement(event.target.value)}
          />
        </label>
        <fieldset className="replace-scope" disabled={disabled}>
          <legend>{t('editor.variable_replace_scope_label')}</legend>
          {(['current', 'all'] as const).map((value) => (
            <label key={value}>
              <input
                type="radio"
                name="scope"
                value={value}
                checked={scope === value}
                disabled={disabled}
                onChange={() => {
                  setScope(value);
                  setMessage(null);
                }}
              />
              {t(
                value === 'all'
                  ? 'editor.variable_replace_scope_all'
                  : 'editor.variable_replace_scope_current',
              )}
            </label>
          ))}
        </fieldset>
        <p className="replace-preview" data-testid="replace-preview" aria-live="polite">
          {preview}
        </p>
        {message && (
          <p className="replace-message" role="alert">
            {t(MESSAGE_KEYS[message])}
          </p>
        )}
        <footer className="modal-actions">
          <button type="button" className="modal-button" onClick={dismiss} disabled={busy}>
            {t('common.cancel')}
          </button>
          <button type="submit" className="modal-button modal-button--primary" disabled={!canApply}>
            {t('editor.variable_replace_apply')}
          </button>
        </footer>
      </form>
    </Modal>
  );
}
