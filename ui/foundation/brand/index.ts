/** The brand's logo variants, the writer's chosen one and the application icon that follows it. */
export {
  LOGO_VARIANTS,
  DEFAULT_LOGO_VARIANT,
  normalizeLogoVariant,
  logoImageUrl,
  type LogoVariant,
} from './variants';
export { useLogoVariant } from './store';
export { persistLogoVariant, chooseLogoVariant, type LogoSaveResult } from './persist';
export { applyAppIcon, restoreDefaultAppIcon, syncAppIcon } from './appIcon';
