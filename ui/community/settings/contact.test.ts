import { describe, expect, it, vi } from 'vitest';
import type { SupabaseClient } from '../../foundation/cloud';
import { attachmentPath, sendTicket } from './contact';

interface FakeOptions {
  userId?: string | null;
  uploadError?: { message: string } | null;
  insertError?: { message: string } | null;
}

function fakeCloud({ userId = 'u1', uploadError = null, insertError = null }: FakeOptions = {}) {
  const upload = vi.fn(async () => ({ data: {}, error: uploadError }));
  const insert = vi.fn(async () => ({ error: insertError }));
  const cloud = {
    auth: { getUser: async () => ({ data: { user: userId ? { id: userId } : null } }) },
    storage: {
      from: () => ({
        upload,
        getPublicUrl: (path: string) => ({ data: { publicUrl: `https://files/${path}` } }),
      }),
    },
    from: (table: string) => (table === 'support_tickets' ? { insert } : {}),
  } as unknown as SupabaseClient;
  return { cloud, upload, insert };
}

describe('attachmentPath', () => {
  it.each([
    ['report.pdf', 'u1/1700_report.pdf'],
    ['../other/evil.txt', 'u1/1700_.._other_evil.txt'],
    ['a\\b.png', 'u1/1700_a_b.png'],
  ])('%s is kept as %s', (name, expected) => {
    expect(attachmentPath('u1', name, 1700)).toBe(expected);
  });
});

describe('sendTicket', () => {
  it('files the trimmed ticket without an attachment', async () => {
    const { cloud, upload, insert } = fakeCloud();
    const result = await sendTicket(cloud, {
      subject: '  Word  ',
      message: ' broken\n',
      file: null,
    });
    expect(result).toEqual({ ok: true, key: 'settings.contact.success' });
    expect(upload).not.toHaveBeenCalled();
    expect(insert).toHaveBeenCalledWith({
      user_id: 'u1',
      subject: 'Word',
      message: 'broken',
      attachment_url: null,
    });
  });

  it('uploads the attachment first and files its public address', async () => {
    const { cloud, upload, insert } = fakeCloud();
    const file = new File(['x'], 'log.txt', { type: '' });
    await sendTicket(cloud, { subject: 's', message: 'm', file }, () => 42);
    expect(upload).toHaveBeenCalledWith('u1/42_log.txt', file, {
      upsert: false,
      contentType: 'application/octet-stream',
    });
    expect(insert).toHaveBeenCalledWith(
      expect.objectContaining({ attachment_url: 'https://files/u1/42_log.txt' }),
    );
  });

  it.each([
    ['a blank subject', { subject: '   ', message: 'm' }, {}, 'settings.contact.error_required'],
    ['a blank message', { subject: 's', message: '\n' }, {}, 'settings.contact.error_required'],
    [
      'no session',
      { subject: 's', message: 'm' },
      { userId: null },
      'settings.contact.error_no_session',
    ],
  ])('refuses %s before any upload', async (_n, text, options, key) => {
    const { cloud, upload, insert } = fakeCloud(options);
    const file = new File(['x'], 'a.png', { type: 'image/png' });
    expect(await sendTicket(cloud, { ...text, file })).toEqual({ ok: false, key });
    expect(upload).not.toHaveBeenCalled();
    expect(insert).not.toHaveBeenCalled();
  });

  it.each([
    ['the upload fails', { uploadError: { message: 'full' } }, false],
    ['the insert fails', { insertError: { message: 'denied' } }, true],
  ])('reports a failure when %s', async (_n, options, inserted) => {
    const { cloud, insert } = fakeCloud(options);
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const file = new File(['x'], 'a.png', { type: 'image/png' });
    expect(await sendTicket(cloud, { subject: 's', message: 'm', file })).toEqual({
      ok: false,
      key: 'settings.contact.error_generic',
    });
    expect(insert).toHaveBeenCalledTimes(inserted ? 1 : 0);
  });
});
