/**
 * How the end of an interval reaches the writer outside the timer's screen:
 * the shared chime and a silent desktop notification (the chime is the
 * sound). Both are best effort; the badge in the frame marks the end anyway.
 */
import { playChime } from '../../foundation/sound';
import { textService } from '../../foundation/i18n';

type Announcer = (name: string) => void;

function notify(name: string): void {
  if (typeof Notification === 'undefined' || Notification.permission !== 'granted') return;
  const t = textService().t.bind(textService());
  new Notification(t('pomodoro.notification_title'), {
    body: t('pomodoro.notification_body_generic', { name }),
    silent: true,
  });
}

let announcer: Announcer = (name) => {
  playChime();
  notify(name);
};

/** Chime and notification for a finished interval; any failure is ignored. */
export function announceCompletion(name: string): void {
  try {
    announcer(name);
  } catch {
    /* sound and notifications are extras */
  }
}

/** Lets tests observe completions instead of making sound. */
export function setAnnouncer(next: Announcer): void {
  announcer = next;
}

/** Asks once, at the writer's first Start, whether the timer may show notifications. */
export function askNotificationPermission(): void {
  try {
    if (typeof Notification === 'undefined' || Notification.permission !== 'default') return;
    void Notification.requestPermission().catch(() => undefined);
  } catch {
    /* older engines without the promise form */
  }
}
