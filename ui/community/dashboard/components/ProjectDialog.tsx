/** The dialog that creates a project or edits one's title, description, genre and cover. */
import { useEffect, useId, useMemo, useRef, useState, type FormEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { Modal } from '../../../foundation/dialogs';
import type { ProjectSummary } from '../catalogue';
import { COVER_MAX_BYTES, coverFileProblem } from '../coverFile';
import type { ProjectDialogValues } from '../projectActions';

/** Above the frame's top bar, which stays at 20000. */
export const DIALOG_LAYER = 30000;

export type DialogPhase = 'idle' | 'uploading' | 'saving';

export interface ProjectDialogProps {
  editing: ProjectSummary | null;
  /** Set when the project is created inside a writing event. */
  eventId: string | null;
  phase: DialogPhase;
  onSubmit(values: ProjectDialogValues): void;
  onClose(): void;
}

/** A preview address for a chosen file, released when the file changes or the dialog closes. */
function useObjectUrl(file: File | null): string | null {
  const url = useMemo(() => (file ? URL.createObjectURL(file) : null), [file]);
  useEffect(
    () => () => {
      if (url) URL.revokeObjectURL(url);
    },
    [url],
  );
  return url;
}

export function ProjectDialog({ editing, eventId, phase, onSubmit, onClose }: ProjectDialogProps) {
  const { t } = useTranslation();
  const titleId = useId();
  const [title, setTitle] = useState(editing?.title ?? '');
  const [description, setDescription] = useState(editing?.description ?? '');
  const [genre, setGenre] = useState(editing?.genre ?? '');
  const [coverFile, setCoverFile] = useState<File | null>(null);
  const [coverPosition, setCoverPosition] = useState(editing?.cover_position ?? 50);
  const fileInput = useRef<HTMLInputElement>(null);
  const chosenUrl = useObjectUrl(coverFile);
  const previewUrl = chosenUrl ?? editing?.cover_url ?? null;
  const busy = phase !== 'idle';

  const heading = editing
    ? t('dashboard.modal_edit_title')
    : eventId
      ? t('dashboard.modal_create_in_event_title')
      : t('dashboard.modal_create_title');
  const submitLabel =
    phase === 'uploading'
      ? t('dashboard.btn_uploading')
      : phase === 'saving'
        ? t(editing ? 'dashboard.btn_saving' : 'dashboard.btn_creating')
        : t(editing ? 'dashboard.btn_save_changes' : 'dashboard.btn_create_project');

  const clearChoice = () => {
    setCoverFile(null);
    if (fileInput.current) fileInput.current.value = '';
  };

  const choose = (file: File | undefined) => {
    if (!file) return;
    const problem = coverFileProblem(file);
    if (problem === 'not_image') window.alert(t('dashboard.err_cover_not_image'));
    else if (problem === 'too_large')
      window.alert(
        t('dashboard.err_cover_too_large', { size: Math.round(COVER_MAX_BYTES / 1048576) }),
      );
    if (problem) {
      // The refused file must not stay in the chooser looking accepted.
      if (fileInput.current) fileInput.current.value = '';
      return;
    }
    setCoverFile(file);
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    onSubmit({ title, description, genre, coverFile, coverPosition });
  };

  const dismiss = () => {
    if (!busy) onClose();
  };

  return (
    <Modal labelledBy={titleId} onDismiss={dismiss} zIndex={DIALOG_LAYER} maxWidth={520}>
      <form className="project-dialog" onSubmit={submit} data-testid="project-dialog">
        <h2 id={titleId} className="modal-title">
          {heading}
        </h2>
        <label className="project-dialog-field">
          <span>{t('dashboard.field_title')}</span>
          <input
            name="title"
            required
            autoFocus
            value={title}
            disabled={busy}
            onChange={(e) => setTitle(e.target.value)}
          />
        </label>
        <label className="project-dialog-field">
          <span>{t('dashboard.field_description')}</span>
          <textarea
            name="description"
            rows={3}
            value={description}
            disabled={busy}
            onChange={(e) => setDescription(e.target.value)}
          />
        </label>
        <label className="project-dialog-field">
          <span>{t('dashboard.field_genre')}</span>
          <input
            name="genre"
            placeholder={t('dashboard.genre_placeholder')}
            value={genre}
            disabled={busy}
            onChange={(e) => setGenre(e.target.value)}
          />
        </label>
        <div className="project-dialog-field">
          <span>{t('dashboard.field_cover')}</span>
          {/* The browser's own chooser speaks the system's language; ours speaks the writer's. */}
          <label className="project-dialog-file">
            <input
              ref={fileInput}
              name="cover"
              type="file"
              accept="image/*"
              disabled={busy}
              onChange={(e) => choose(e.target.files?.[0])}
            />
            <span className="project-dialog-file-button">{t('dashboard.cover_choose')}</span>
            {/* A project's present cover shows in the preview; no need to say none is chosen. */}
            {coverFile || !previewUrl ? (
              <span className="project-dialog-file-name">
                {coverFile?.name ?? t('dashboard.cover_none_chosen')}
              </span>
            ) : null}
          </label>
        </div>
        {previewUrl ? (
          <div className="project-dialog-cover">
            <img
              className="project-dialog-preview"
              src={previewUrl}
              alt={t('dashboard.cover_preview_alt')}
              style={{ objectPosition: `50% ${coverPosition}%` }}
            />
            <div className="project-dialog-cover-controls">
              <label className="project-dialog-field">
                <span>{t('dashboard.field_cover_position')}</span>
                <input
                  name="cover_position"
                  type="range"
                  min={0}
                  max={100}
                  value={coverPosition}
                  disabled={busy}
                  onChange={(e) => setCoverPosition(Number(e.target.value))}
                />
              </label>
              {coverFile ? (
                <button
                  type="button"
                  className="project-dialog-link"
                  disabled={busy}
                  onClick={clearChoice}
                >
                  {t('dashboard.cover_clear_choice')}
                </button>
              ) : null}
            </div>
          </div>
        ) : null}
        <div className="modal-actions">
          <button type="button" className="modal-button" disabled={busy} onClick={onClose}>
            {t('common.cancel')}
          </button>
          <button type="submit" className="modal-button modal-button--primary" disabled={busy}>
            {submitLabel}
          </button>
        </div>
      </form>
    </Modal>
  );
}
