/**
 * The "Import from Word" dialog: choose a .docx, review the chapters found,
 * untick the ones not wanted, and append the rest to the project.
 */
import { useCallback, useEffect, useId, useRef } from 'react';
import { createPortal } from 'react-dom';
import { useTranslation } from 'react-i18next';
import type { SupabaseClient } from '@supabase/supabase-js';
import { useChapterImportTick } from '../../records';
import { DocxReadError, detectChapters, previewText } from '../detect';
import { importChapters } from '../importChapters';
import { useDocxImport } from '../store';
import '../import.css';

/** Above the settings panel that opens it. */
const DIALOG_LAYER = 30100;
const DOCX_TYPES = '.docx,application/vnd.openxmlformats-officedocument.wordprocessingml.document';

export interface ImportDocxDialogProps {
  cloud: SupabaseClient;
  projectId: string;
  userId: string;
  onClose(): void;
  /** Asks the settings panel to read the project's manuscript settings again. */
  onImported(): void;
}

const READ_FAILURE_KEYS = {
  too_large: 'importDocx.error_too_large',
  protected: 'importDocx.error_protected',
  parse: 'importDocx.error_parse',
  empty: 'importDocx.error_empty',
} as const;

export function ImportDocxDialog(props: ImportDocxDialogProps) {
  const { t } = useTranslation();
  const titleId = useId();
  const fileInput = useRef<HTMLInputElement>(null);
  const busy = useDocxImport((s) => s.isImporting);
  const chapters = useDocxImport((s) => s.detectedChapters);
  const { cloud, projectId, userId, onClose, onImported } = props;

  const close = useCallback(() => {
    // While chapters are being created the outcome is not known yet; closing
    // then would hide the answer, so the dialog waits for it.
    if (useDocxImport.getState().isImporting) return;
    useDocxImport.getState().reset();
    if (fileInput.current) fileInput.current.value = '';
    onClose();
  }, [onClose]);

  // A fresh dialog starts empty, whatever an earlier one left.
  useEffect(() => {
    useDocxImport.getState().reset();
    return () => useDocxImport.getState().reset();
  }, []);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') close();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [close]);

  const readFile = useCallback(
    async (file: File) => {
      const store = useDocxImport.getState();
      store.setImporting(true);
      try {
        store.setDetectedChapters(await detectChapters(file));
      } catch (error) {
        console.error('[import-docx] no se pudo leer el archivo:', error);
        const reason = error instanceof DocxReadError ? error.reason : 'parse';
        store.setDetectedChapters([]);
        window.alert(t(READ_FAILURE_KEYS[reason]));
      } finally {
        useDocxImport.getState().setImporting(false);
        // The same file can be chosen again after a fix.
        if (fileInput.current) fileInput.current.value = '';
      }
    },
    [t],
  );

  const confirm = useCallback(async () => {
    const chosen = useDocxImport.getState().detectedChapters.filter((c) => c.selected);
    if (chosen.length === 0) {
      window.alert(t('importDocx.none_selected'));
      return;
    }
    useDocxImport.getState().setImporting(true);
    let done = false;
    try {
      const answer = await importChapters(
        cloud,
        { projectId, userId },
        chosen,
        t('importDocx.untitled'),
      );
      if (!answer.ok) {
        console.error('[import-docx] no se pudieron crear los capítulos:', answer.message);
        window.alert(t('importDocx.error_import'));
        return;
      }
      // The canvas lists the chapters again and seeds its word marks from
      // them, so imported text never counts as written today.
      useChapterImportTick.getState().bump(projectId);
      onImported();
      window.alert(t('importDocx.success', { count: answer.created.length }));
      done = true;
    } catch (error) {
      console.error('[import-docx] error inesperado al importar:', error);
      window.alert(t('importDocx.error_import'));
    } finally {
      useDocxImport.getState().setImporting(false);
    }
    if (done) close();
  }, [close, cloud, onImported, projectId, t, userId]);

  const chooseLabel =
    busy && chapters.length === 0 ? t('importDocx.parsing') : t('importDocx.choose_file');

  return createPortal(
    <div
      className="modal-backdrop"
      style={{ zIndex: DIALOG_LAYER }}
      onMouseDown={(e) => e.target === e.currentTarget && close()}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        aria-busy={busy}
        className="modal-panel import-docx"
      >
        <header className="import-docx-header">
          <h2 id={titleId} className="modal-title">
            {t('importDocx.modal_title')}
          </h2>
          <p className="import-docx-intro">{t('importDocx.modal_intro')}</p>
        </header>
        <input
          ref={fileInput}
          type="file"
          accept={DOCX_TYPES}
          hidden
          data-testid="import-docx-file"
          onChange={(e) => {
            const file = e.target.files?.[0];
            if (file) void readFile(file);
          }}
        />
        <button
          type="button"
          className="modal-button import-docx-choose"
          disabled={busy}
          onClick={() => fileInput.current?.click()}
        >
          {chooseLabel}
        </button>
        <div
          className="import-docx-list"
          role="region"
          aria-label={t('importDocx.chapters_list_aria')}
        >
          {chapters.length === 0 ? (
            <p className="import-docx-empty">{t('importDocx.empty_hint')}</p>
          ) : (
            <ul>
              {chapters.map((chapter, index) => (
                <li key={index} className="import-docx-card">
                  <label>
                    <input
                      type="checkbox"
                      checked={chapter.selected}
                      disabled={busy}
                      onChange={() => useDocxImport.getState().toggleSelected(index)}
                    />
                    <span className="import-docx-card-text">
                      <strong className="import-docx-card-title">
                        {chapter.title.trim() || t('importDocx.untitled')}
                      </strong>
                      <span className="import-docx-card-preview">
                        {previewText(chapter.content)}
                      </span>
                    </span>
                  </label>
                </li>
              ))}
            </ul>
          )}
        </div>
        <footer className="modal-actions">
          <button type="button" className="modal-button" disabled={busy} onClick={close}>
            {t('importDocx.cancel')}
          </button>
          <button
            type="button"
            className="modal-button modal-button--primary"
            disabled={busy || chapters.length === 0}
            onClick={() => void confirm()}
          >
            {busy && chapters.length > 0 ? t('importDocx.importing') : t('importDocx.confirm')}
          </button>
        </footer>
      </div>
    </div>,
    document.body,
  );
}
