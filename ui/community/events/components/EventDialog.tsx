/** Creating and editing an event: its facts, access, dates, co-hosts and restrictions. */
import { useId, useState, type FormEvent, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import type { SupabaseClient } from '@supabase/supabase-js';
import { cloudErrorText } from '../../../foundation/cloud';
import { Modal } from '../../../foundation/dialogs';
import { COVER_MAX_BYTES, coverFileProblem } from '../../dashboard';
import { createEvent, updateEvent, uploadEventCover } from '../api';
import {
  NUMBERS,
  SWITCHES,
  emptyForm,
  formFromEvent,
  formToFields,
  type EventForm,
  type FormProblem,
} from '../form';
import type { EventRecord, PersonChip } from '../records';
import { Spinner } from './icons';
import { EVENT_DIALOG_LAYER } from './layers';

const PROBLEM_KEYS: Record<FormProblem, string> = {
  name: 'dashboard.events_modal_err_name',
  cover_url: 'dashboard.events_modal_err_cover_url',
  dates: 'dashboard.events_modal_err_dates',
  numbers: 'dashboard.events_modal_err_numbers',
};

const NUMBER_LABELS: Record<(typeof NUMBERS)[number], string> = {
  max_words: 'dashboard.events_modal_max_words',
  chapter_limit: 'dashboard.events_modal_chapter_limit',
  max_projects_per_user: 'dashboard.events_modal_max_projects_per_user',
};

export interface CoHostEditing {
  hosts: PersonChip[];
  remove(userId: string): Promise<void>;
}

export interface EventDialogProps {
  cloud: SupabaseClient;
  userId: string;
  /** The event being edited, or null to create one. */
  event: EventRecord | null;
  /** The co-host list, offered only when the creator edits. */
  coHosts?: CoHostEditing;
  onClose(): void;
  onSaved(): void;
}

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <fieldset className="event-dialog-section">
      <legend>{title}</legend>
      {children}
    </fieldset>
  );
}

export function EventDialog({ cloud, userId, event, coHosts, onClose, onSaved }: EventDialogProps) {
  const { t } = useTranslation();
  const id = useId();
  const editing = event !== null;
  const [form, setForm] = useState<EventForm>(() => (event ? formFromEvent(event) : emptyForm()));
  const [saving, setSaving] = useState(false);
  const [uploading, setUploading] = useState(false);
  const [uploadError, setUploadError] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [removing, setRemoving] = useState<string | null>(null);

  const change = (update: (draft: EventForm) => void) =>
    setForm((current) => {
      const draft = structuredClone(current);
      update(draft);
      return draft;
    });

  const close = () => {
    if (!saving && !uploading) onClose();
  };

  const upload = async (file: File | undefined) => {
    if (!file) return;
    setUploadError(null);
    const problem = coverFileProblem(file);
    if (problem) {
      setUploadError(
        problem === 'not_image'
          ? t('dashboard.err_cover_not_image')
          : t('dashboard.err_cover_too_large', { size: Math.round(COVER_MAX_BYTES / 1048576) }),
      );
      return;
    }
    setUploading(true);
    const answer = await uploadEventCover(cloud, file, Date.now());
    setUploading(false);
    if (answer.error) {
      setUploadError(
        t('dashboard.events_modal_err_upload', { message: cloudErrorText(t, answer.error) }),
      );
    } else {
      change((f) => (f.coverUrl = answer.data));
    }
  };

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (saving || uploading) return;
    const result = formToFields(form);
    if (!result.ok) return setError(t(PROBLEM_KEYS[result.problem]));
    setError(null);
    setSaving(true);
    const answer = editing
      ? await updateEvent(cloud, event.id, result.fields)
      : await createEvent(cloud, userId, result.fields);
    setSaving(false);
    if (answer.error) {
      const key = editing
        ? 'dashboard.events_modal_err_update'
        : 'dashboard.events_modal_err_insert';
      return setError(t(key, { message: cloudErrorText(t, answer.error) }));
    }
    onSaved();
  };

  const field = (name: string) => `${id}-${name}`;
  return (
    <Modal
      labelledBy={field('title')}
      onDismiss={close}
      zIndex={EVENT_DIALOG_LAYER}
      maxWidth={620}
      className="event-dialog"
    >
      <form onSubmit={submit}>
        <header className="event-dialog-header">
          <h2 id={field('title')} className="modal-title">
            {t(
              editing ? 'dashboard.events_modal_title_edit' : 'dashboard.events_modal_title_create',
            )}
          </h2>
          <button
            type="button"
            className="event-dialog-close"
            aria-label={t('dashboard.events_modal_close')}
            onClick={close}
          >
            ×
          </button>
        </header>
        <div className="event-dialog-body">
          <Section title={t('dashboard.events_modal_section_general')}>
            <label htmlFor={field('name')} className="event-field-label">
              {t('dashboard.events_modal_name')} <span aria-hidden="true">*</span>
            </label>
            <input
              id={field('name')}
              className="event-input"
              required
              value={form.name}
              onChange={(e) => change((f) => (f.name = e.target.value))}
            />
            <label htmlFor={field('description')} className="event-field-label">
              {t('dashboard.events_modal_description')}
            </label>
            <textarea
              id={field('description')}
              className="event-input event-textarea"
              rows={3}
              value={form.description}
              onChange={(e) => change((f) => (f.description = e.target.value))}
            />
            <label htmlFor={field('cover')} className="event-field-label">
              {t('dashboard.events_modal_cover_url')}
            </label>
            <input
              id={field('cover')}
              className="event-input"
              type="url"
              value={form.coverUrl}
              onChange={(e) => change((f) => (f.coverUrl = e.target.value))}
            />
            <span className="event-field-label">{t('dashboard.events_modal_cover_upload')}</span>
            <label className="events-button events-file-button">
              {uploading ? (
                <>
                  <Spinner /> {t('dashboard.events_modal_uploading')}
                </>
              ) : (
                t('dashboard.events_modal_cover_choose')
              )}
              <input
                type="file"
                accept="image/*"
                className="events-visually-hidden"
                disabled={uploading || saving}
                onChange={(e) => {
                  void upload(e.target.files?.[0]);
                  e.target.value = '';
                }}
              />
            </label>
            {uploadError ? <p className="event-field-error">{uploadError}</p> : null}
          </Section>

          <Section title={t('dashboard.events_modal_section_access')}>
            <label className="event-switch">
              <input
                type="checkbox"
                checked={form.isPublic}
                onChange={(e) => change((f) => (f.isPublic = e.target.checked))}
              />
              {t('dashboard.events_modal_public')}
            </label>
            <label htmlFor={field('password')} className="event-field-label">
              {t('dashboard.events_modal_password')}
            </label>
            <input
              id={field('password')}
              className="event-input"
              type="password"
              autoComplete="new-password"
              value={form.password}
              onChange={(e) => change((f) => (f.password = e.target.value))}
            />
            <p className="event-hint">
              {t(
                editing
                  ? 'dashboard.events_modal_password_hint_edit'
                  : 'dashboard.events_modal_password_hint_create',
              )}
            </p>
          </Section>

          <Section title={t('dashboard.events_modal_section_duration')}>
            <div className="event-dialog-row">
              <label className="event-field">
                <span className="event-field-label">{t('dashboard.events_modal_start')}</span>
                <input
                  className="event-input"
                  type="datetime-local"
                  value={form.start}
                  onChange={(e) => change((f) => (f.start = e.target.value))}
                />
              </label>
              <label className="event-field">
                <span className="event-field-label">{t('dashboard.events_modal_end')}</span>
                <input
                  className="event-input"
                  type="datetime-local"
                  value={form.end}
                  onChange={(e) => change((f) => (f.end = e.target.value))}
                />
              </label>
            </div>
          </Section>

          {editing && coHosts && event.creator_id === userId ? (
            <Section title={t('dashboard.events_modal_section_cohosts')}>
              {coHosts.hosts.length === 0 ? (
                <p className="event-hint">{t('dashboard.events_modal_cohost_none')}</p>
              ) : (
                <ul className="event-cohost-list">
                  {coHosts.hosts.map((host) => (
                    <li key={host.id}>
                      <span className="event-cohost-name">
                        {host.username ??
                          `${t('dashboard.events_modal_cohost_label')} · ${host.id.slice(0, 6)}…`}
                      </span>
                      <code className="event-cohost-id">{host.id}</code>
                      <button
                        type="button"
                        className="events-button events-button--small"
                        disabled={removing !== null}
                        onClick={async () => {
                          setRemoving(host.id);
                          await coHosts.remove(host.id);
                          setRemoving(null);
                        }}
                      >
                        {removing === host.id
                          ? t('dashboard.events_modal_cohost_removing')
                          : t('dashboard.events_modal_cohost_remove')}
                      </button>
                    </li>
                  ))}
                </ul>
              )}
            </Section>
          ) : null}

          <Section title={t('dashboard.events_modal_section_restrictions')}>
            {SWITCHES.map((name) => (
              <label key={name} className="event-switch">
                <input
                  type="checkbox"
                  checked={form.switches[name]}
                  onChange={(e) => change((f) => (f.switches[name] = e.target.checked))}
                />
                {t(`dashboard.events_modal_${name}`)}
              </label>
            ))}
            <div className="event-dialog-row event-dialog-row--three">
              {NUMBERS.map((name) => (
                <label key={name} className="event-field">
                  <span className="event-field-label">{t(NUMBER_LABELS[name])}</span>
                  <input
                    className="event-input"
                    type="number"
                    min={0}
                    step={1}
                    inputMode="numeric"
                    value={form.numbers[name]}
                    onChange={(e) => change((f) => (f.numbers[name] = e.target.value))}
                  />
                </label>
              ))}
            </div>
          </Section>
          {error ? (
            <p className="event-dialog-error" role="alert">
              {error}
            </p>
          ) : null}
        </div>
        <footer className="modal-actions event-dialog-footer">
          <button type="button" className="modal-button" onClick={close} disabled={saving}>
            {t('dashboard.events_modal_cancel')}
          </button>
          <button
            type="submit"
            className="modal-button modal-button--primary"
            disabled={saving || uploading}
          >
            {saving ? <Spinner /> : null}
            {saving
              ? t(editing ? 'dashboard.events_modal_saving' : 'dashboard.events_modal_creating')
              : t(
                  editing
                    ? 'dashboard.events_modal_submit_edit'
                    : 'dashboard.events_modal_submit_create',
                )}
          </button>
        </footer>
      </form>
    </Modal>
  );
}
