// Which link addresses the editor accepts. A scheme outside this list (a
// script address above all) never becomes a link, neither typed, pasted nor
// read from stored HTML; the text of such an anchor stays as plain text.
const ALLOWED_SCHEMES = new Set([
  'http',
  'https',
  'ftp',
  'ftps',
  'mailto',
  'tel',
  'callto',
  'sms',
  'cid',
  'xmpp',
]);

export function isAllowedLinkAddress(address: string | undefined | null): boolean {
  if (!address) return false;
  // Control and space characters are stripped by browsers before they read
  // the scheme ("java\nscript:"), so they are stripped here as well.
  // eslint-disable-next-line no-control-regex
  const cleaned = address.replace(/[\u0000-\u0020\u007f-\u009f]/g, '');
  const scheme = /^([a-z][a-z0-9+.-]*):/i.exec(cleaned);
  if (!scheme) return true;
  return ALLOWED_SCHEMES.has(scheme[1]!.toLowerCase());
}
