/**
 * The address of a writer's public profile page on the maker's website: the
 * base address, "/@", then the user name lower-cased with each run of white
 * space made one space, URL-encoded. Without a user name, the base alone.
 */
export function publicProfileUrl(base: string, username: string | null | undefined): string {
  const trimmedBase = base.replace(/\/+$/, '');
  const name = (username ?? '').trim().replace(/\s+/g, ' ').toLowerCase();
  if (name === '') return trimmedBase;
  return `${trimmedBase}/@${encodeURIComponent(name)}`;
}
