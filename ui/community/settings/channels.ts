/**
 * The maker's contact channels under the contact form. Their addresses are
 * build settings; a channel whose address is missing or malformed is not
 * offered at all rather than opening a broken link.
 */

export interface MailChannel {
  kind: 'mail';
  id: 'support' | 'management';
  address: string;
  href: string;
}

export interface WebChannel {
  kind: 'web';
  id: 'instagram';
  href: string;
}

export type ContactChannel = MailChannel | WebChannel;

export interface ChannelSettings {
  supportEmail?: string;
  managementEmail?: string;
  socialUrl?: string;
}

/**
 * A plain mailbox address. Anything that could add headers or a body to the
 * mail link ("?", "&", line breaks) or name more than one recipient is refused.
 */
export function mailAddress(value: string | undefined): string | null {
  const address = (value ?? '').trim();
  return /^[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)+$/.test(address) ? address : null;
}

/** A web profile opened in the browser: only an https address qualifies. */
export function webAddress(value: string | undefined): string | null {
  const raw = (value ?? '').trim();
  if (raw === '') return null;
  try {
    const url = new URL(raw);
    return url.protocol === 'https:' && url.hostname !== '' ? url.href : null;
  } catch {
    return null;
  }
}

/** The channels this build can offer, in their fixed order. */
export function contactChannels(settings: ChannelSettings): ContactChannel[] {
  const channels: ContactChannel[] = [];
  const mail = (id: MailChannel['id'], value: string | undefined) => {
    const address = mailAddress(value);
    if (address) channels.push({ kind: 'mail', id, address, href: `mailto:${address}` });
  };
  mail('support', settings.supportEmail);
  mail('management', settings.managementEmail);
  const social = webAddress(settings.socialUrl);
  if (social) channels.push({ kind: 'web', id: 'instagram', href: social });
  return channels;
}

/** The channels of this build, from its settings. */
export function buildContactChannels(): ContactChannel[] {
  return contactChannels({
    supportEmail: import.meta.env.NERITH_MAKER_SUPPORT,
    managementEmail: import.meta.env.NERITH_MAKER_MANAGEMENT,
    socialUrl: import.meta.env.NERITH_MAKER_SOCIAL,
  });
}
