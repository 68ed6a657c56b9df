/** The pomodoro timer: its tab, its frame indicators, and its life per signed-in writer. */
export { PomodoroScreen } from './components/PomodoroScreen';
export { PomodoroBarIndicators, PomodoroTabMark } from './components/FrameIndicators';
export { useTimerSession } from './useTimerSession';
export { usePomodoro } from './store';
