/** The application frame: session gate, shell, navigation and the sign-out reset. */
export { Frame } from './components/Frame';
export { useFrame } from './store';
export { TAB_IDS, TABS, visibleTabs, type TabId } from './tabs';
export { SIGN_OUT_STEPS, runSignOutReset, type ResetStep } from './signOutReset';
export {
  LEAVE_TIMEOUT_MS,
  registerLeaveStep,
  runLeaveSteps,
  type LeaveOutcome,
  type LeaveStep,
} from './leaveSteps';
export { leaveWhenAllowed, registerLeaveGuard, type LeaveGuard } from './leaveGuards';
