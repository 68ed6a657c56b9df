/**
 * The desktop window closing. Every way out of the app (the close button,
 * Quit, a logout, an update's restart) first asks the page to finish and
 * waits for the answer, within its own bound, before it tears the page down
 * and stops the local cloud. The page's answer is the leave steps' outcome.
 */
import { runLeaveSteps, type LeaveOutcome } from '../frame/leaveSteps';
import { cloudClient } from '../cloud';

/** How long the writer's id may take to read before the steps run without it. */
const USER_LOOKUP_MS = 300;

export interface ClosingDeps {
  /**
   * Tells the page's features, synchronously, that it is going away, so each
   * writes its local recovery copies before anything is awaited.
   */
  announceLeaving(): void;
  /** The signed-in writer, if any. */
  currentUserId(): Promise<string | undefined>;
  runSteps(userId: string | undefined, timeoutMs: number): Promise<LeaveOutcome>;
}

export interface ClosingOutcome extends LeaveOutcome {
  /** How long the page took, for the host's log. */
  elapsedMs: number;
}

function settleWithin<T>(work: Promise<T>, ms: number, late: T): Promise<T> {
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(late), ms);
    work.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      () => {
        clearTimeout(timer);
        resolve(late);
      },
    );
  });
}

/**
 * The page's part of a close: local copies first and synchronously (the
 * page may not live to see a request answered), then every leave step within
 * `timeoutMs` all told. Never rejects: a close goes on whatever happens here.
 */
export async function finishBeforeClose(
  deps: ClosingDeps,
  timeoutMs: number,
): Promise<ClosingOutcome> {
  const started = Date.now();
  try {
    deps.announceLeaving();
  } catch (error) {
    console.error('[host] un paso al cerrar falló:', error);
  }
  const userId = await settleWithin(
    deps.currentUserId(),
    Math.min(USER_LOOKUP_MS, timeoutMs),
    undefined,
  );
  const left = Math.max(0, timeoutMs - (Date.now() - started));
  let outcome: LeaveOutcome;
  try {
    outcome = await deps.runSteps(userId, left);
  } catch (error) {
    console.error('[host] los pasos al cerrar fallaron:', error);
    outcome = { unconfirmed: ['leave steps'] };
  }
  return { unconfirmed: outcome.unconfirmed, elapsedMs: Date.now() - started };
}

/** What the app itself runs when its window closes. */
export function appClosingDeps(): ClosingDeps {
  return {
    // The features already keep their copies on the page being hidden; a closing window is the
    // same moment, announced before the web view goes rather than during its teardown.
    announceLeaving: () => {
      window.dispatchEvent(
        typeof PageTransitionEvent === 'function'
          ? new PageTransitionEvent('pagehide', { persisted: false })
          : new Event('pagehide'),
      );
    },
    currentUserId: async () => {
      const cloud = cloudClient();
      if (!cloud) return undefined;
      return (await cloud.auth.getSession()).data.session?.user.id;
    },
    runSteps: runLeaveSteps,
  };
}

/**
 * Answers the host's close request with `deps`; outside the desktop host it
 * does nothing. Returns the removal.
 */
export function installHostClosing(deps: ClosingDeps = appClosingDeps()): () => void {
  const host = typeof window === 'undefined' ? undefined : window.__NERITH_HOST__;
  if (!host || typeof host.onBeforeClose !== 'function') return () => undefined;
  return host.onBeforeClose((timeoutMs) => finishBeforeClose(deps, timeoutMs));
}
