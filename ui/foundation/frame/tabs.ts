/** The workspace tabs as data: their labels, the switches that hide them, and who sees them. */
import type { MenuEntry, MenuVisibility } from '../appearance';

export const TAB_IDS = [
  'canvas',
  'wiki',
  'esquema',
  'heightComparator',
  'nameGenerator',
  'pomodoro',
  'music',
] as const;
export type TabId = (typeof TAB_IDS)[number];

/** Event switches that can take a tool away while the event runs. */
export type EventRestrictionFlag =
  | 'disable_wiki'
  | 'disable_blueprint'
  | 'disable_height_comparator'
  | 'disable_name_generator'
  | 'disable_pomodoro';
export type EventRestrictions = Partial<Record<EventRestrictionFlag, boolean>>;

export interface TabDefinition {
  id: TabId;
  labelKey: string;
  /** The menu switch that hides it; the canvas has none. */
  menuEntry: MenuEntry | null;
  /** Shown in the slim navigation of collaborators. */
  inSlim: boolean;
  /** In the slim navigation, shown even when the writer's menu switch hides it. */
  slimIgnoresMenu: boolean;
  eventFlag: EventRestrictionFlag | null;
}

export const TABS: readonly TabDefinition[] = [
  {
    id: 'canvas',
    labelKey: 'nav.canvas',
    menuEntry: null,
    inSlim: true,
    slimIgnoresMenu: true,
    eventFlag: null,
  },
  {
    id: 'wiki',
    labelKey: 'nav.wiki',
    menuEntry: 'wiki',
    inSlim: true,
    slimIgnoresMenu: true,
    eventFlag: 'disable_wiki',
  },
  {
    id: 'esquema',
    labelKey: 'nav.blueprint',
    menuEntry: 'esquema',
    inSlim: true,
    slimIgnoresMenu: true,
    eventFlag: 'disable_blueprint',
  },
  {
    id: 'heightComparator',
    labelKey: 'nav.more_height',
    menuEntry: 'heightComparator',
    inSlim: false,
    slimIgnoresMenu: false,
    eventFlag: 'disable_height_comparator',
  },
  {
    id: 'nameGenerator',
    labelKey: 'nav.more_names',
    menuEntry: 'nameGenerator',
    inSlim: false,
    slimIgnoresMenu: false,
    eventFlag: 'disable_name_generator',
  },
  {
    id: 'pomodoro',
    labelKey: 'nav.more_pomodoro',
    menuEntry: 'pomodoro',
    inSlim: false,
    slimIgnoresMenu: false,
    eventFlag: 'disable_pomodoro',
  },
  {
    id: 'music',
    labelKey: 'nav.more_music',
    menuEntry: 'music',
    inSlim: false,
    slimIgnoresMenu: false,
    eventFlag: null,
  },
];

export interface TabRules {
  menu: MenuVisibility;
  /** Readers and editor collaborators get the slim navigation. */
  slim: boolean;
  restrictions: EventRestrictions | null;
}

/** The tabs the navigation shows, in order. */
export function visibleTabs({ menu, slim, restrictions }: TabRules): TabDefinition[] {
  return TABS.filter((tab) => {
    if (slim && !tab.inSlim) return false;
    const switchedOn =
      tab.menuEntry === null || menu[tab.menuEntry] || (slim && tab.slimIgnoresMenu);
    if (!switchedOn) return false;
    return !(tab.eventFlag && restrictions?.[tab.eventFlag] === true);
  });
}

/** The tab to show: the active one while it is visible, else the canvas. */
export function effectiveTab(active: TabId, visible: readonly TabDefinition[]): TabId {
  return visible.some((tab) => tab.id === active) ? active : 'canvas';
}
