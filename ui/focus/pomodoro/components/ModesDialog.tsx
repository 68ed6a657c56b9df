/**
 * The mode editor: one card per mode (edits stay in the card until Save), a
 * form for a new mode, and moves up and down. While one change runs, the
 * whole dialog waits, so two edits never cross.
 */
import { useId, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { SupabaseClient } from '@supabase/supabase-js';
import { ConfirmDialog, Modal } from '../../../foundation/dialogs';
import {
  DEFAULT_MODE_COLOR,
  MAX_MINUTES,
  MAX_MODES,
  MAX_SECONDS,
  type PomodoroMode,
} from '../rules';
import { usePomodoro } from '../store';

const DIALOG_Z = 120000;
const CONFIRM_Z = 120010;

interface Draft {
  name: string;
  minutes: string;
  seconds: string;
  color: string;
}

const draftOf = (m: PomodoroMode): Draft => ({
  name: m.name,
  minutes: String(m.duration_minutes),
  seconds: String(m.duration_seconds),
  color: m.color,
});

const EMPTY_NEW: Draft = { name: '', minutes: '25', seconds: '0', color: DEFAULT_MODE_COLOR };

function DurationFields(props: { draft: Draft; busy: boolean; onChange(d: Draft): void }) {
  const { t } = useTranslation();
  const { draft, busy, onChange } = props;
  return (
    <div className="pomodoro-card-fields">
      <input
        className="pomodoro-field pomodoro-field--name"
        value={draft.name}
        placeholder={t('pomodoro.settings_name_ph')}
        aria-label={t('pomodoro.settings_name_ph')}
        disabled={busy}
        maxLength={80}
        onChange={(e) => onChange({ ...draft, name: e.target.value })}
      />
      <label className="pomodoro-field-label">
        {t('pomodoro.settings_minutes')}
        <input
          type="number"
          className="pomodoro-field pomodoro-field--number"
          min={0}
          max={MAX_MINUTES}
          value={draft.minutes}
          disabled={busy}
          onChange={(e) => onChange({ ...draft, minutes: e.target.value })}
        />
      </label>
      <label className="pomodoro-field-label">
        {t('pomodoro.settings_seconds')}
        <input
          type="number"
          className="pomodoro-field pomodoro-field--number"
          min={0}
          max={MAX_SECONDS}
          value={draft.seconds}
          disabled={busy}
          onChange={(e) => onChange({ ...draft, seconds: e.target.value })}
        />
      </label>
      <label className="pomodoro-field-label">
        {t('pomodoro.settings_color')}
        <input
          type="color"
          className="pomodoro-field pomodoro-field--color"
          value={draft.color}
          disabled={busy}
          onChange={(e) => onChange({ ...draft, color: e.target.value })}
        />
      </label>
    </div>
  );
}

export function ModesDialog(props: { cloud: SupabaseClient; userId: string; onClose(): void }) {
  const { t } = useTranslation();
  const titleId = useId();
  const modes = usePomodoro((s) => s.modes);
  const [drafts, setDrafts] = useState<Record<string, Draft>>({});
  const [fresh, setFresh] = useState<Draft>(EMPTY_NEW);
  const [busy, setBusy] = useState(false);
  const [deleting, setDeleting] = useState<PomodoroMode | null>(null);
  const full = modes.length >= MAX_MODES;

  /** Runs one change, then refills every card from the stored modes. */
  const run = async (change: () => Promise<unknown>) => {
    setBusy(true);
    try {
      await change();
      await usePomodoro.getState().fetchModes(props.cloud, props.userId);
      setDrafts({});
    } finally {
      setBusy(false);
    }
  };

  const move = (index: number, by: -1 | 1) => {
    const ids = modes.map((m) => m.id);
    const other = index + by;
    [ids[index], ids[other]] = [ids[other]!, ids[index]!];
    void run(() => usePomodoro.getState().reorderModes(ids));
  };

  const save = (mode: PomodoroMode) => {
    const draft = drafts[mode.id] ?? draftOf(mode);
    void run(() =>
      usePomodoro.getState().updateMode(mode.id, {
        name: draft.name,
        duration_minutes: draft.minutes,
        duration_seconds: draft.seconds,
        color: draft.color,
      }),
    );
  };

  const add = () => {
    void run(async () => {
      const added = await usePomodoro.getState().addMode({
        name: fresh.name.trim() || t('pomodoro.settings_new_mode_name'),
        duration_minutes: fresh.minutes,
        duration_seconds: fresh.seconds,
        color: fresh.color,
      });
      if (added) setFresh(EMPTY_NEW);
    });
  };

  return (
    <>
      <Modal
        labelledBy={titleId}
        onDismiss={() => {
          if (!deleting) props.onClose();
        }}
        zIndex={DIALOG_Z}
        maxWidth={448}
        className="pomodoro-dialog"
      >
        <div className="pomodoro-dialog-head">
          <h2 id={titleId} className="pomodoro-dialog-title">
            {t('pomodoro.settings_title')}
          </h2>
          <button type="button" className="modal-button" onClick={props.onClose} disabled={busy}>
            {t('pomodoro.settings_close')}
          </button>
        </div>
        <ol className="pomodoro-cards">
          {modes.map((mode, index) => {
            const draft = drafts[mode.id] ?? draftOf(mode);
            return (
              <li key={mode.id} className="pomodoro-card" data-mode-id={mode.id}>
                <div className="pomodoro-card-moves">
                  <button
                    type="button"
                    aria-label={t('pomodoro.settings_move_up')}
                    title={t('pomodoro.settings_move_up')}
                    disabled={busy || index === 0}
                    onClick={() => move(index, -1)}
                  >
                    ↑
                  </button>
                  <button
                    type="button"
                    aria-label={t('pomodoro.settings_move_down')}
                    title={t('pomodoro.settings_move_down')}
                    disabled={busy || index === modes.length - 1}
                    onClick={() => move(index, 1)}
                  >
                    ↓
                  </button>
                </div>
                <DurationFields
                  draft={draft}
                  busy={busy}
                  onChange={(d) => setDrafts((all) => ({ ...all, [mode.id]: d }))}
                />
                <div className="pomodoro-card-actions">
                  <button
                    type="button"
                    className="modal-button"
                    disabled={busy || modes.length <= 1}
                    onClick={() => setDeleting(mode)}
                  >
                    {t('pomodoro.settings_delete')}
                  </button>
                  <button
                    type="button"
                    className="modal-button modal-button--primary"
                    disabled={busy}
                    onClick={() => save(mode)}
                  >
                    {t('pomodoro.settings_save')}
                  </button>
                </div>
              </li>
            );
          })}
        </ol>
        <section className="pomodoro-new">
          <h3 className="pomodoro-field-heading">{t('pomodoro.settings_add_section')}</h3>
          <DurationFields draft={fresh} busy={busy || full} onChange={setFresh} />
          {full ? (
            <p className="pomodoro-hint">{t('pomodoro.settings_limit', { count: MAX_MODES })}</p>
          ) : null}
          <button
            type="button"
            className="modal-button modal-button--primary"
            disabled={busy || full}
            onClick={add}
          >
            {t('pomodoro.settings_add')}
          </button>
        </section>
      </Modal>
      {deleting ? (
        <ConfirmDialog
          title={t('pomodoro.delete_mode_title')}
          message={t('pomodoro.delete_mode_message', {
            name: deleting.name || t('pomodoro.settings_name_ph'),
          })}
          confirmLabel={t('pomodoro.settings_delete')}
          zIndex={CONFIRM_Z}
          onCancel={() => setDeleting(null)}
          onConfirm={() => {
            const target = deleting;
            setDeleting(null);
            void run(() => usePomodoro.getState().deleteMode(target.id));
          }}
        />
      ) : null}
    </>
  );
}
