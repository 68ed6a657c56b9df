/**
 * What a writer reads when a cloud call fails. A failed action shows the
 * error inside a text of their language ("Could not save: {{message}}"); the
 * service's own message is English and technical, but it is the best there is
 * for an error nobody foresaw. Errors the interface itself recognises carry a
 * code of ours, and for those the writer reads a text in their own language.
 */

/** Codes the interface puts on errors it makes itself; the service's codes never take these forms. */
export const CLOUD_ERROR_CODES = {
  /** An update reached no row: it was deleted, or the writer may no longer change it. */
  nothingSaved: 'nothing_saved',
} as const;

export type CloudErrorCode = (typeof CLOUD_ERROR_CODES)[keyof typeof CLOUD_ERROR_CODES];

const TEXT_KEYS: Record<CloudErrorCode, string> = {
  nothing_saved: 'cloud_errors.nothing_saved',
};

/** Anything a failed call hands back: the client's error, a records error, a thrown Error. */
export interface CloudErrorLike {
  message?: unknown;
  code?: unknown;
}

/** The text service's lookup, or any function that answers a key with a text. */
export type Translate = (key: string) => string;

function isKnownCode(code: unknown): code is CloudErrorCode {
  return typeof code === 'string' && Object.hasOwn(TEXT_KEYS, code);
}

/**
 * Refusals of the server's own rules. Their messages start with a reason word
 * ("event_ended: the event has ended ..."), which stays the same whichever
 * backend answers; the rest is English detail for logs.
 */
const SERVER_REASON_KEYS: Record<string, string> = {
  event_ended: 'cloud_errors.event_ended',
  not_a_friend: 'cloud_errors.not_a_friend',
};

function serverReasonKey(message: unknown): string | null {
  if (typeof message !== 'string') return null;
  const reason = /^([a-z_]+)(?::|$)/.exec(message.trim())?.[1];
  return reason !== undefined && Object.hasOwn(SERVER_REASON_KEYS, reason)
    ? SERVER_REASON_KEYS[reason]!
    : null;
}

/**
 * The text for the `{{message}}` of a failed action: the writer's language for
 * a code we know or a refusal whose reason we know, otherwise the error's own
 * message (a bare text is taken as that message). Empty when there is nothing to say, so the caller can show its
 * fixed text instead.
 */
export function cloudErrorText(
  t: Translate,
  error: CloudErrorLike | string | null | undefined,
): string {
  if (error === null || error === undefined) return '';
  if (typeof error === 'string') return error;
  if (isKnownCode(error.code)) return t(TEXT_KEYS[error.code]);
  const reasonKey = serverReasonKey(error.message);
  if (reasonKey !== null) return t(reasonKey);
  return typeof error.message === 'string' ? error.message : '';
}
