/**
 * The desktop window's icon follows the signed-in writer's logo variant and
 * returns to the default look when nobody is signed in. Outside the desktop
 * host there is no icon to change. Failures only reach the log: a missing
 * icon file leaves whatever icon the window has.
 */
import { invokeHost, isInsideHost } from '../host';
import type { LogoVariant } from './variants';

/** Shows `variant` as the application icon. */
export async function applyAppIcon(variant: LogoVariant): Promise<void> {
  if (!isInsideHost()) return;
  try {
    await invokeHost('set_app_icon_variant', { variant });
  } catch (error) {
    console.warn('[app-icon] no se pudo aplicar el icono de ventana:', error);
  }
}

/** Shows the default icon, as before anyone signs in. */
export async function restoreDefaultAppIcon(): Promise<void> {
  if (!isInsideHost()) return;
  try {
    await invokeHost('set_app_icon_variant', { variant: null });
  } catch (error) {
    console.warn('[app-icon] no se pudo restaurar el icono por defecto:', error);
  }
}

/** The icon for this moment: the writer's variant while signed in, else the default. */
export function syncAppIcon(signedIn: boolean, variant: LogoVariant): Promise<void> {
  return signedIn ? applyAppIcon(variant) : restoreDefaultAppIcon();
}
