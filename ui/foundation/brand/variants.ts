/**
 * The brand's logo variants and the images that show them. The writer's chosen
 * variant also picks the application icon, so the names here are the ones the
 * profile stores and the host understands.
 */

/** In the order the picker offers them; "normal" is the default look. */
export const LOGO_VARIANTS = ['normal', 'carbon', 'invertido', 'marmol'] as const;

export type LogoVariant = (typeof LOGO_VARIANTS)[number];

export const DEFAULT_LOGO_VARIANT: LogoVariant = 'normal';

/**
 * Any stored or typed value to a variant: case and surrounding spaces do not
 * matter, and anything unknown (null included) is the default, so an old or
 * damaged profile value still shows a logo.
 */
export function normalizeLogoVariant(value: unknown): LogoVariant {
  if (typeof value !== 'string') return DEFAULT_LOGO_VARIANT;
  const name = value.trim().toLowerCase();
  return (LOGO_VARIANTS as readonly string[]).includes(name)
    ? (name as LogoVariant)
    : DEFAULT_LOGO_VARIANT;
}

/**
 * The variant's logo image, served from the page's own origin (rendered from
 * assets/brand at build time), so it works in the host and in a browser alike.
 */
export function logoImageUrl(variant: LogoVariant): string {
  return `/nerith-logo-${variant}.png`;
}
