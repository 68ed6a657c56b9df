/**
 * The library panel's remembered shape on this device: collapsed or not, and
 * which sections are open. Anything unreadable gives the defaults.
 */

export const SIDEBAR_STATE_KEY = 'blueprint_sidebar_state';

export const SECTION_KEYS = [
  'personajes',
  'localizaciones',
  'poder',
  'facciones',
  'bestiario',
  'flora',
  'objetos_legendarios',
  'notas',
  'chapters',
  'tplGroup_familyTree',
  'tplGroup_monarchy',
  'tplGroup_investigation',
  'musicGroup_playlists',
] as const;

export type SectionKey = (typeof SECTION_KEYS)[number];

export interface SidebarState {
  collapsed: boolean;
  openSections: Record<SectionKey, boolean>;
}

export function defaultSidebarState(): SidebarState {
  return {
    collapsed: false,
    openSections: Object.fromEntries(SECTION_KEYS.map((k) => [k, true])) as Record<
      SectionKey,
      boolean
    >,
  };
}

/** Stored sections laid over the defaults; only a stored `true` collapses the panel. */
export function parseSidebarState(raw: string | null): SidebarState {
  const state = defaultSidebarState();
  if (raw === null) return state;
  let stored: unknown;
  try {
    stored = JSON.parse(raw);
  } catch {
    return state;
  }
  if (typeof stored !== 'object' || stored === null || Array.isArray(stored)) return state;
  const record = stored as Record<string, unknown>;
  state.collapsed = record.collapsed === true;
  const open = record.openSections;
  if (typeof open === 'object' && open !== null && !Array.isArray(open)) {
    for (const key of SECTION_KEYS) {
      const value = (open as Record<string, unknown>)[key];
      if (typeof value === 'boolean') state.openSections[key] = value;
    }
  }
  return state;
}

export function readSidebarState(storage: Pick<Storage, 'getItem'> = localStorage): SidebarState {
  try {
    return parseSidebarState(storage.getItem(SIDEBAR_STATE_KEY));
  } catch {
    return defaultSidebarState();
  }
}

export function writeSidebarState(
  state: SidebarState,
  storage: Pick<Storage, 'setItem'> = localStorage,
): void {
  try {
    storage.setItem(SIDEBAR_STATE_KEY, JSON.stringify(state));
  } catch (error) {
    console.warn('[blueprint] no se pudo guardar el estado de la biblioteca:', error);
  }
}
