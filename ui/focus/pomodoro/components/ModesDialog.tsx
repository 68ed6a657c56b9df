/**
 * The mode editor: one card per mode (edits stay in the card until Save), a
 * form for a new mode, and moves up and down. While one change runs, the
 * whole dialog waits, so two edits never cross. A card keeps its unsaved
 * edits through other cards' saves, moves and reloads.
 */
import { useId, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { SupabaseClient } from '@supabase/supabase-js';
import { cloudErrorText } from '../../../foundation/cloud/errorText';
import { ConfirmDialog, Modal, UnsavedChangesDialog } from '../../../foundation/dialogs';
// Straight from its file: the frame's index also holds the shell that shows this dialog.
import { useUnsavedGuard } from '../../../foundation/frame/useUnsavedGuard';
import { cardAfterSave, draftOf, type CardDraft, type CardEdit } from '../modeCards';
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

type Draft = CardDraft;

const EMPTY_NEW: Draft = { name: '', minutes: '25', seconds: '0', color: DEFAULT_MODE_COLOR };

const sameDraft = (a: Draft, b: Draft) =>
  a.name === b.name && a.minutes === b.minutes && a.seconds === b.seconds && a.color === b.color;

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
  const [edits, setEdits] = useState<Record<string, CardEdit>>({});
  // The cards as they are when a save answers, not as they were when it left.
  const editsNow = useRef(edits);
  editsNow.current = edits;
  const [notices, setNotices] = useState<Record<string, string>>({});
  const [goneNotice, setGoneNotice] = useState(false);
  const [fresh, setFresh] = useState<Draft>(EMPTY_NEW);
  const [busy, setBusy] = useState(false);
  const [deleting, setDeleting] = useState<PomodoroMode | null>(null);
  const full = modes.length >= MAX_MODES;
  // A card changed and not saved, or a new mode begun: closing the dialog or leaving asks first.
  const dirty =
    !sameDraft(fresh, EMPTY_NEW) ||
    Object.values(edits).some((edit) => !sameDraft(edit.draft, draftOf(edit.base)));
  const guard = useUnsavedGuard('pomodoro modes', dirty);
  const close = () => guard.leave(props.onClose);

  /** Runs one change, then reads the stored modes again; unsaved cards keep their edits. */
  const run = async (change: () => Promise<unknown>) => {
    setBusy(true);
    try {
      await change();
      await usePomodoro.getState().fetchModes(props.cloud, props.userId);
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
    const edit = edits[mode.id] ?? { draft: draftOf(mode), base: mode };
    const sent = edit.draft;
    setGoneNotice(false);
    void run(async () => {
      const result = await usePomodoro.getState().updateMode(
        mode.id,
        {
          name: sent.name,
          duration_minutes: sent.minutes,
          duration_seconds: sent.seconds,
          color: sent.color,
        },
        edit.base,
      );
      const stored = usePomodoro.getState().modes.find((m) => m.id === mode.id);
      const onScreen = editsNow.current[mode.id]?.draft ?? sent;
      const after = cardAfterSave(edit, sent, onScreen, result, stored);
      const { [mode.id]: _was, ...others } = editsNow.current;
      setEdits(after.edit ? { ...others, [mode.id]: after.edit } : others);
      let notice = '';
      if (after.notice === 'changed') notice = t('pomodoro.mode_changed_elsewhere');
      if (after.notice === 'failed' && result.kind === 'failed')
        notice = t('pomodoro.mode_save_failed', {
          message: cloudErrorText(t, result.error) || t('pomodoro.mode_save_failed_unknown'),
        });
      setGoneNotice(after.notice === 'gone');
      setNotices(({ [mode.id]: _old, ...rest }) =>
        notice ? { ...rest, [mode.id]: notice } : rest,
      );
    });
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
          if (!deleting && !guard.asking) close();
        }}
        zIndex={DIALOG_Z}
        maxWidth={448}
        className="pomodoro-dialog"
      >
        <div className="pomodoro-dialog-head">
          <h2 id={titleId} className="pomodoro-dialog-title">
            {t('pomodoro.settings_title')}
          </h2>
          <button type="button" className="modal-button" onClick={close} disabled={busy}>
            {t('pomodoro.settings_close')}
          </button>
        </div>
        {goneNotice ? (
          <p className="pomodoro-error" role="alert">
            {t('pomodoro.mode_gone')}
          </p>
        ) : null}
        <ol className="pomodoro-cards">
          {modes.map((mode, index) => {
            const edit = edits[mode.id];
            const draft = edit?.draft ?? draftOf(mode);
            const notice = notices[mode.id];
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
                  onChange={(d) =>
                    setEdits((all) => ({
                      ...all,
                      [mode.id]: { draft: d, base: edit?.base ?? mode },
                    }))
                  }
                />
                {notice ? (
                  <p className="pomodoro-error" role="alert">
                    {notice}
                  </p>
                ) : null}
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
      {guard.asking ? (
        <UnsavedChangesDialog
          zIndex={CONFIRM_Z}
          onDiscard={guard.asking.discard}
          onKeep={guard.asking.keep}
        />
      ) : null}
    </>
  );
}
