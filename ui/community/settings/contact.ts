/** Filing a support ticket from the contact form, with an optional attached file. */
import type { SupabaseClient } from '../../foundation/cloud';

export const SUPPORT_BUCKET = 'support_attachments';

export type ContactOutcome =
  | { ok: true; key: 'settings.contact.success' }
  | {
      ok: false;
      key:
        | 'settings.contact.error_required'
        | 'settings.contact.error_no_session'
        | 'settings.contact.error_generic';
    };

/**
 * Where an attachment is kept: under the account's folder, stamped with the
 * upload time so two files of the same name never collide. Slashes in the name
 * would otherwise open folders of their own (or climb out of the account's).
 */
export function attachmentPath(userId: string, fileName: string, nowMs: number): string {
  return `${userId}/${nowMs}_${fileName.replace(/[/\\]/g, '_')}`;
}

export interface TicketDraft {
  subject: string;
  message: string;
  file: File | null;
}

export async function sendTicket(
  cloud: SupabaseClient,
  draft: TicketDraft,
  now: () => number = Date.now,
): Promise<ContactOutcome> {
  const subject = draft.subject.trim();
  const message = draft.message.trim();
  // Checked before anything leaves the machine: a refused ticket must not
  // leave an orphaned upload behind.
  if (!subject || !message) return { ok: false, key: 'settings.contact.error_required' };
  try {
    const { data } = await cloud.auth.getUser();
    const userId = data.user?.id;
    if (!userId) return { ok: false, key: 'settings.contact.error_no_session' };
    let attachmentUrl: string | null = null;
    if (draft.file) {
      const bucket = cloud.storage.from(SUPPORT_BUCKET);
      const path = attachmentPath(userId, draft.file.name, now());
      const { error } = await bucket.upload(path, draft.file, {
        upsert: false,
        contentType: draft.file.type || 'application/octet-stream',
      });
      if (error) throw error;
      attachmentUrl = bucket.getPublicUrl(path).data.publicUrl;
    }
    const { error } = await cloud
      .from('support_tickets')
      .insert({ user_id: userId, subject, message, attachment_url: attachmentUrl });
    if (error) throw error;
    return { ok: true, key: 'settings.contact.success' };
  } catch (error) {
    console.error('[settings] support ticket failed', error);
    return { ok: false, key: 'settings.contact.error_generic' };
  }
}
