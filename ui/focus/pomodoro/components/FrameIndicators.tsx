/**
 * What the timer shows in the frame: the end-of-interval mark (on the
 * pomodoro tab's icon, or as a button beside the brand where that tab is not
 * in reach) and the small running clock while the tab is not shown.
 */
import { useTranslation } from 'react-i18next';
import { useMenuPreferences } from '../../../foundation/appearance';
import { badgePlace, formatClock, showsIndicator } from '../rules';
import { currentDuration, usePomodoro } from '../store';
import './pomodoro.css';

/** Beside the brand: the dismissable end mark and the mini clock. */
export function PomodoroBarIndicators(props: { inWorkspace: boolean; pomodoroTabActive: boolean }) {
  const { t } = useTranslation();
  const toast = usePomodoro((s) => s.sessionEndToast);
  const menuOn = useMenuPreferences((s) => s.visibility.pomodoro);
  const modeCount = usePomodoro((s) => s.modes.length);
  const duration = usePomodoro(currentDuration);
  const isRunning = usePomodoro((s) => s.isRunning);
  const timeLeft = usePomodoro((s) => s.timeLeft);
  const clock = formatClock(timeLeft);
  const showClock = showsIndicator({
    pomodoroTabActive: props.pomodoroTabActive,
    modeCount,
    currentDuration: duration,
    isRunning,
    timeLeft,
  });
  const showBadge = toast !== null && badgePlace(props.inWorkspace, menuOn) === 'bar';
  if (!showClock && !showBadge) return null;
  return (
    <span className="pomodoro-indicators">
      {showBadge ? (
        <button
          type="button"
          className="pomodoro-badge"
          aria-label={t('pomodoro.badge_completed_aria')}
          title={t('pomodoro.badge_completed_title', { name: toast.name })}
          onClick={() => usePomodoro.getState().dismissSessionEndToast()}
        >
          !
        </button>
      ) : null}
      {showClock ? (
        <span
          className={`pomodoro-mini ${isRunning ? 'pomodoro-mini--running' : 'pomodoro-mini--paused'}`}
          title={clock}
          data-testid="pomodoro-mini"
        >
          [{clock}]
        </span>
      ) : null}
    </span>
  );
}

/** The mark on the pomodoro tab's icon; choosing the tab dismisses it. */
export function PomodoroTabMark() {
  const { t } = useTranslation();
  const toast = usePomodoro((s) => s.sessionEndToast);
  if (toast === null) return null;
  return (
    <span
      className="pomodoro-badge pomodoro-badge--tab"
      title={t('pomodoro.badge_completed_title', { name: toast.name })}
      data-testid="pomodoro-tab-mark"
    >
      !
    </span>
  );
}
