/** The small floating box that edits the daily goal, kept under its Edit button. */
import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { createPortal } from 'react-dom';
import { useTranslation } from 'react-i18next';
import { goalDraft, goalFromDraft } from '../goalInput';

const WIDTH = 260;
const GAP = 8;

export interface GoalEditorProps {
  anchor: RefObject<HTMLElement | null>;
  goal: number;
  zIndex: number;
  onClose(): void;
  /** Resolves true when the goal was saved; the box then closes. */
  onSave(goal: number): Promise<boolean>;
}

export function GoalEditor({ anchor, goal, zIndex, onClose, onSave }: GoalEditorProps) {
  const { t } = useTranslation();
  const box = useRef<HTMLDivElement>(null);
  const [draft, setDraft] = useState(String(goal));
  const [saving, setSaving] = useState(false);
  const [failed, setFailed] = useState(false);
  const [place, setPlace] = useState({ top: 0, left: 0 });

  // Follows the button while the dashboard scrolls or the window changes size.
  useLayoutEffect(() => {
    const follow = () => {
      const rect = anchor.current?.getBoundingClientRect();
      if (!rect) return;
      const left = Math.max(GAP, Math.min(rect.left, window.innerWidth - WIDTH - GAP));
      setPlace({ top: rect.bottom + GAP, left });
    };
    follow();
    window.addEventListener('resize', follow);
    window.addEventListener('scroll', follow, true);
    return () => {
      window.removeEventListener('resize', follow);
      window.removeEventListener('scroll', follow, true);
    };
  }, [anchor]);

  // A press anywhere else closes the box without saving; the Edit button is
  // left to its own click, which toggles.
  useEffect(() => {
    const onDown = (event: MouseEvent) => {
      const target = event.target as Node;
      if (box.current?.contains(target) || anchor.current?.contains(target)) return;
      onClose();
    };
    document.addEventListener('mousedown', onDown);
    return () => document.removeEventListener('mousedown', onDown);
  }, [anchor, onClose]);

  const value = goalFromDraft(draft);
  const save = async () => {
    if (value === null || saving) return;
    setSaving(true);
    setFailed(false);
    const ok = await onSave(value);
    setSaving(false);
    if (!ok) setFailed(true);
  };

  return createPortal(
    <div
      ref={box}
      className="stats-goal-editor"
      role="dialog"
      aria-label={t('settings.daily_goal')}
      style={{ top: place.top, left: place.left, width: WIDTH, zIndex }}
    >
      <form
        onSubmit={(e) => {
          e.preventDefault();
          void save();
        }}
      >
        <label>
          {t('settings.daily_goal')}
          <input
            type="text"
            inputMode="numeric"
            pattern="[0-9]*"
            autoFocus
            value={draft}
            aria-invalid={value === null}
            onChange={(e) => setDraft(goalDraft(e.target.value))}
            onBlur={() => setDraft((d) => (goalFromDraft(d) === null ? '1' : d))}
          />
        </label>
        {failed ? (
          <p className="stats-goal-error" role="alert">
            {t('settings.stats_goal_save_error')}
          </p>
        ) : null}
        <div className="stats-goal-actions">
          <button type="button" onClick={onClose} disabled={saving}>
            {t('settings.user.cancel')}
          </button>
          <button type="submit" className="stats-primary" disabled={saving || value === null}>
            {t('settings.save_goals')}
          </button>
        </div>
      </form>
    </div>,
    document.body,
  );
}
