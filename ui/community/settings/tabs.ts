/**
 * Which tabs of the settings panel show, which one it opens on, and where it
 * goes when the active one disappears.
 */

/** Every tab in sidebar order; the ids are the stored/linked keys. */
export const SETTINGS_TABS = [
  'exportar',
  'preferencias',
  'personalizacion',
  'apariencia',
  'roadmap',
  'colaboradores',
  'usuario',
  'social',
  'privacidad',
  'contacto',
] as const;
export type SettingsTabId = (typeof SETTINGS_TABS)[number];

/** Label key of each tab in the settings namespace. */
export const TAB_LABEL_KEYS: Record<SettingsTabId, string> = {
  exportar: 'settings.export',
  preferencias: 'settings.general',
  personalizacion: 'settings.personalization_tab',
  apariencia: 'settings.appearance_tab',
  roadmap: 'settings.roadmap',
  colaboradores: 'settings.collaborators_tab',
  usuario: 'settings.user_tab',
  social: 'settings.social_tab',
  privacidad: 'settings.privacy_tab',
  contacto: 'settings.contact_tab',
};

export interface TabContext {
  /** A project is open (the route is a workspace). */
  projectOpen: boolean;
  /** The writer only reads the open project. */
  isReader: boolean;
  /** The open project's owner is known to be the writer. */
  ownsProject: boolean;
  /** Social-menu preferences that hide tabs. */
  socialTab: boolean;
  collaboratorsTab: boolean;
}

export function isTabVisible(tab: SettingsTabId, ctx: TabContext): boolean {
  switch (tab) {
    case 'exportar':
      return ctx.projectOpen && !ctx.isReader;
    case 'personalizacion':
      return !(ctx.projectOpen && ctx.isReader);
    case 'colaboradores':
      return ctx.projectOpen && !ctx.isReader && ctx.ownsProject && ctx.collaboratorsTab;
    case 'social':
      return ctx.socialTab;
    default:
      return true;
  }
}

/**
 * The visible tabs, in order. `available` narrows them to the panes this
 * build actually carries, so an empty tab is never offered.
 */
export function visibleTabs(
  ctx: TabContext,
  available: readonly SettingsTabId[] = SETTINGS_TABS,
): SettingsTabId[] {
  return SETTINGS_TABS.filter((tab) => available.includes(tab) && isTabVisible(tab, ctx));
}

/**
 * The tab the panel opens on: appearance for a reader, the manuscript in a
 * project, general preferences otherwise. When that pane is not available the
 * first visible tab stands in.
 */
export function firstTab(
  ctx: TabContext,
  available: readonly SettingsTabId[] = SETTINGS_TABS,
): SettingsTabId | null {
  const preferred: SettingsTabId =
    ctx.projectOpen && ctx.isReader ? 'apariencia' : ctx.projectOpen ? 'exportar' : 'preferencias';
  const shown = visibleTabs(ctx, available);
  if (shown.includes(preferred)) return preferred;
  return shown[0] ?? null;
}

/** Keeps `active` while it still shows; otherwise falls back to the first tab. */
export function resolveActiveTab(
  active: SettingsTabId | null,
  ctx: TabContext,
  available: readonly SettingsTabId[] = SETTINGS_TABS,
): SettingsTabId | null {
  if (active !== null && visibleTabs(ctx, available).includes(active)) return active;
  return firstTab(ctx, available);
}
