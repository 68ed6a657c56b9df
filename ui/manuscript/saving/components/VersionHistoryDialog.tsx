/** The version history of the open chapter: the list, a cleaned preview, and restore. */
import './versions.css';
import { useCallback, useEffect, useId, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { ConfirmDialog, Modal } from '../../../foundation/dialogs';
import { previewHtml } from '../../editor';
import { countWords } from '../../words';
import type { ChapterVersion } from '../versions';
import { displayLocale } from '../../../foundation/i18n';

export interface VersionHistoryDialogProps {
  chapterTitle: string;
  editable: boolean;
  load(): Promise<ChapterVersion[]>;
  /** Rejects when the restore failed. */
  restore(version: ChapterVersion): Promise<void>;
  onClose(): void;
}

export function VersionHistoryDialog(props: VersionHistoryDialogProps) {
  const { t } = useTranslation();
  const titleId = useId();
  const [versions, setVersions] = useState<ChapterVersion[] | null>(null);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [error, setError] = useState<'load' | 'restore' | null>(null);
  const [confirming, setConfirming] = useState(false);
  const [restoring, setRestoring] = useState(false);
  const { load } = props;

  const fetchVersions = useCallback(async () => {
    setError(null);
    setVersions(null);
    try {
      const list = await load();
      setVersions(list);
      setSelectedId(list[0]?.id ?? null);
    } catch {
      setError('load');
      setVersions([]);
    }
  }, [load]);

  useEffect(() => {
    void fetchVersions();
  }, [fetchVersions]);

  const format = (text: string) => {
    const date = new Date(text);
    if (Number.isNaN(date.getTime())) return text;
    return new Intl.DateTimeFormat(displayLocale(), {
      dateStyle: 'medium',
      timeStyle: 'short',
    }).format(date);
  };

  const selected = versions?.find((v) => v.id === selectedId) ?? null;

  const runRestore = async () => {
    if (!selected) return;
    setRestoring(true);
    try {
      await props.restore(selected);
      setConfirming(false);
      props.onClose();
    } catch {
      setError('restore');
      setConfirming(false);
    } finally {
      setRestoring(false);
    }
  };

  return (
    <Modal
      labelledBy={titleId}
      onDismiss={() => !confirming && props.onClose()}
      // Above the frame's top bar, which sits at 20000.
      zIndex={30000}
      maxWidth={896}
      className="version-dialog"
    >
      <header className="version-dialog-header">
        <div>
          <h2 id={titleId} className="modal-title">
            {t('editor.versions_modal_title')}
          </h2>
          <div className="version-dialog-chapter">{props.chapterTitle}</div>
        </div>
        <button
          type="button"
          className="version-dialog-close"
          aria-label={t('editor.versions_close_aria')}
          onClick={props.onClose}
        >
          ×
        </button>
      </header>
      <div className="version-dialog-body">
        <section className="version-list" aria-label={t('editor.versions_list_aria')}>
          <h3>{t('editor.versions_list_heading')}</h3>
          {versions === null && <p>{t('editor.versions_loading')}</p>}
          {error && (
            <p className="version-error" role="alert">
              {t(error === 'load' ? 'editor.versions_load_error' : 'editor.versions_restore_error')}{' '}
              <button type="button" className="version-retry" onClick={() => void fetchVersions()}>
                {t('editor.versions_retry')}
              </button>
            </p>
          )}
          {versions !== null && versions.length === 0 && !error && (
            <p>{t('editor.versions_empty')}</p>
          )}
          {versions?.map((version) => (
            <button
              key={version.id}
              type="button"
              className="version-item"
              data-selected={version.id === selectedId}
              onClick={() => setSelectedId(version.id)}
            >
              <span>{format(version.created_at)}</span>
              <span className="version-item-words">
                {t('editor.versions_word_count', { count: countWords(version.content) })}
              </span>
            </button>
          ))}
        </section>
        <section className="version-preview" aria-label={t('editor.versions_preview_aria')}>
          {selected ? (
            <>
              <div className="version-preview-meta">
                {t('editor.versions_preview_meta', {
                  date: format(selected.created_at),
                  count: countWords(selected.content),
                })}
              </div>
              <div
                className="version-preview-text"
                data-testid="version-preview"
                // Cleaned to the chapter's own elements; nothing in it can run.
                dangerouslySetInnerHTML={{ __html: previewHtml(selected.content) }}
              />
            </>
          ) : (
            <p>{t('editor.versions_select_hint')}</p>
          )}
        </section>
      </div>
      <footer className="modal-actions">
        <button type="button" className="modal-button" onClick={props.onClose}>
          {t('common.cancel')}
        </button>
        {props.editable && (
          <button
            type="button"
            className="modal-button modal-button--primary"
            disabled={!selected || restoring}
            onClick={() => setConfirming(true)}
          >
            {t('editor.versions_restore')}
          </button>
        )}
      </footer>
      {confirming && (
        <ConfirmDialog
          title={t('editor.versions_confirm_title')}
          message={t('editor.versions_confirm_message')}
          confirmLabel={t('editor.versions_restore')}
          zIndex={30001}
          onConfirm={() => void runRestore()}
          onCancel={() => !restoring && setConfirming(false)}
        />
      )}
    </Modal>
  );
}
