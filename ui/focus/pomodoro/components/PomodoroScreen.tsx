/** The pomodoro tab: the mode pills, the ring, start/pause and reset, and the mode editor. */
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { TabScreenProps } from '../../../foundation/workspace/components/WorkspaceScreen';
import { useFillWindow } from '../../../foundation/workspace/useFillWindow';
import { useThemeStore } from '../../../foundation/theme';
import { askNotificationPermission } from '../completion';
import { formatClock, ringColor } from '../rules';
import { currentDuration, currentMode, usePomodoro } from '../store';
import { loadTimer } from '../useTimerSession';
import { ModesDialog } from './ModesDialog';
import './pomodoro.css';

const RADIUS = 108;
const CIRCUMFERENCE = 2 * Math.PI * RADIUS;

function ProgressRing() {
  const { t } = useTranslation();
  const theme = useThemeStore((s) => s.theme);
  const mode = usePomodoro(currentMode);
  const duration = usePomodoro(currentDuration);
  const timeLeft = usePomodoro((s) => s.timeLeft);
  const loading = usePomodoro((s) => s.modesLoading || s.stateLoading);
  const fraction = duration > 0 ? Math.min(1, Math.max(0, timeLeft / duration)) : 0;
  const clock = loading ? '--:--' : formatClock(timeLeft);
  return (
    <div
      className="pomodoro-ring"
      role="timer"
      aria-label={t('pomodoro.ring_aria', { time: clock })}
    >
      <svg viewBox="0 0 260 260" aria-hidden="true">
        <circle className="pomodoro-ring-track" cx="130" cy="130" r={RADIUS} />
        <circle
          className="pomodoro-ring-arc"
          cx="130"
          cy="130"
          r={RADIUS}
          stroke={ringColor(theme, mode?.color ?? null)}
          strokeDasharray={CIRCUMFERENCE}
          strokeDashoffset={CIRCUMFERENCE * (1 - fraction)}
        />
      </svg>
      <div className="pomodoro-ring-centre">
        <span className="pomodoro-clock" data-testid="pomodoro-clock">
          {clock}
        </span>
        <span className="pomodoro-mode-name">{mode?.name || '—'}</span>
      </div>
    </div>
  );
}

export function PomodoroScreen({ cloud, userId }: TabScreenProps) {
  const { t } = useTranslation();
  const fill = useFillWindow<HTMLElement>();
  const [dialogOpen, setDialogOpen] = useState(false);
  const modes = usePomodoro((s) => s.modes);
  const currentModeId = usePomodoro((s) => s.currentModeId);
  const isRunning = usePomodoro((s) => s.isRunning);
  const sessions = usePomodoro((s) => s.sessionsCompleted);
  const error = usePomodoro((s) => s.modesError);
  const loading = usePomodoro((s) => s.modesLoading || s.stateLoading);

  useEffect(() => {
    usePomodoro.getState().dismissSessionEndToast();
    void loadTimer(cloud, userId);
  }, [cloud, userId]);

  const toggle = () => {
    if (loading) return;
    const store = usePomodoro.getState();
    if (store.isRunning) {
      store.pauseTimer();
      return;
    }
    askNotificationPermission();
    store.startTimer();
  };

  return (
    <section
      className="pomodoro-screen"
      data-tab-panel="pomodoro"
      ref={fill.ref}
      style={fill.style}
    >
      <div className="pomodoro-column">
        {error ? <p className="pomodoro-error">{error}</p> : null}
        <div className="pomodoro-modes" role="group" aria-label={t('pomodoro.modes_aria')}>
          {loading && modes.length === 0 ? (
            <span className="pomodoro-loading">{t('pomodoro.settings_loading')}</span>
          ) : (
            modes.map((mode) => (
              <button
                key={mode.id}
                type="button"
                className={`pomodoro-pill ${mode.id === currentModeId ? 'pomodoro-pill--current' : ''}`}
                aria-pressed={mode.id === currentModeId}
                disabled={loading}
                onClick={() => usePomodoro.getState().switchMode(mode.id)}
              >
                {mode.name}
              </button>
            ))
          )}
        </div>
        <ProgressRing />
        <div className="pomodoro-controls">
          <button type="button" className="pomodoro-play" onClick={toggle} aria-busy={loading}>
            {isRunning ? t('pomodoro.pause') : t('pomodoro.play')}
          </button>
          <button
            type="button"
            className="pomodoro-reset"
            disabled={loading}
            onClick={() => usePomodoro.getState().resetTimer()}
          >
            {t('pomodoro.reset')}
          </button>
        </div>
        <button type="button" className="pomodoro-config" onClick={() => setDialogOpen(true)}>
          {t('pomodoro.settings_open')}
        </button>
        <p className="pomodoro-sessions">{t('pomodoro.sessions_completed', { count: sessions })}</p>
      </div>
      {dialogOpen ? (
        <ModesDialog onClose={() => setDialogOpen(false)} cloud={cloud} userId={userId} />
      ) : null}
    </section>
  );
}
