import { describe, expect, it } from 'vitest';
import { createTextService } from '../i18n';
import { composePresence, projectTitleOf, type PresenceInputs } from './composition';
import { DISCORD_PRESENCE_DEFAULTS } from './preferences';

const en = createTextService('en');
const es = createTextService('es');
const t = (key: string) => en.t(key);

const base: PresenceInputs = {
  signedIn: true,
  available: true,
  projectId: null,
  onDashboard: true,
  activeTab: 'canvas',
  preferences: DISCORD_PRESENCE_DEFAULTS,
  projectTitle: null,
  startTimestamp: 1_700_000_000,
  websiteUrl: 'https://nerith.example/',
};
const inProject = { ...base, projectId: 'p1', onDashboard: false, projectTitle: 'The Salt Road' };
const off = (field: keyof PresenceInputs['preferences']) => ({
  ...DISCORD_PRESENCE_DEFAULTS,
  [field]: false,
});

/** The two lines of a published activity, or the decision's kind otherwise. */
function lines(inputs: PresenceInputs, translate = t) {
  const d = composePresence(inputs, translate);
  return d.kind === 'publish' ? [d.activity.details, d.activity.state] : d.kind;
}

describe('Discord activity composition', () => {
  it.each<[string, PresenceInputs, unknown]>([
    ['dashboard', base, ['Nerith Studio', 'On the project dashboard']],
    [
      'dashboard, tab hidden',
      { ...base, preferences: off('showActiveTab') },
      ['Nerith Studio', null],
    ],
    [
      'dashboard, name hidden',
      { ...base, preferences: off('showProjectName') },
      ['Nerith Studio', 'On the project dashboard'],
    ],
    ['project canvas', inProject, ['The Salt Road', 'Writing in the manuscript']],
    ['project wiki', { ...inProject, activeTab: 'wiki' }, ['The Salt Road', 'In the wiki']],
    [
      'project blueprint',
      { ...inProject, activeTab: 'esquema' },
      ['The Salt Road', 'In the blueprint'],
    ],
    [
      'height comparator',
      { ...inProject, activeTab: 'heightComparator' },
      ['The Salt Road', 'Height comparator'],
    ],
    [
      'name generator',
      { ...inProject, activeTab: 'nameGenerator' },
      ['The Salt Road', 'Name generator'],
    ],
    ['pomodoro', { ...inProject, activeTab: 'pomodoro' }, ['The Salt Road', 'Pomodoro']],
    ['music', { ...inProject, activeTab: 'music' }, ['The Salt Road', 'Music player']],
    ['settings', { ...inProject, activeTab: 'ajustes' }, ['The Salt Road', 'Settings']],
    [
      'an unknown tab reads as the canvas',
      { ...inProject, activeTab: 'timeline' },
      ['The Salt Road', 'Writing in the manuscript'],
    ],
    [
      'project name hidden',
      { ...inProject, preferences: off('showProjectName') },
      ['Nerith Studio', 'Writing in the manuscript'],
    ],
    [
      'project tab hidden',
      { ...inProject, preferences: off('showActiveTab') },
      ['The Salt Road', null],
    ],
    [
      'a blank title',
      { ...inProject, projectTitle: '   ' },
      ['Untitled project', 'Writing in the manuscript'],
    ],
    [
      'no title',
      { ...inProject, projectTitle: null },
      ['Untitled project', 'Writing in the manuscript'],
    ],
    ['title still loading', { ...inProject, projectTitle: undefined }, 'nothing'],
    [
      'title loading but hidden anyway',
      { ...inProject, projectTitle: undefined, preferences: off('showProjectName') },
      ['Nerith Studio', 'Writing in the manuscript'],
    ],
    ['elsewhere', { ...base, onDashboard: false }, ['Nerith Studio', 'Browsing']],
    [
      'elsewhere, tab hidden',
      { ...base, onDashboard: false, preferences: off('showActiveTab') },
      ['Nerith Studio', null],
    ],
    ['activity switched off', { ...inProject, preferences: off('activityEnabled') }, 'clear'],
    ['signed out', { ...inProject, signedIn: false }, 'nothing'],
    ['outside the host or without an id', { ...inProject, available: false }, 'nothing'],
    [
      'signed out with the activity off',
      { ...base, signedIn: false, preferences: off('activityEnabled') },
      'nothing',
    ],
  ])('%s', (_name, inputs, expected) => {
    expect(lines(inputs)).toEqual(expected);
  });

  it('publishes the image, the start time and the website button', () => {
    expect(composePresence(inProject, t)).toEqual({
      kind: 'publish',
      activity: {
        details: 'The Salt Road',
        state: 'Writing in the manuscript',
        largeImage: 'nerith',
        largeText: 'Nerith Studio',
        startTimestamp: 1_700_000_000,
        buttons: [{ label: 'Visit website', url: 'https://nerith.example/' }],
      },
    });
  });

  it.each(['', '   ', 'http://nerith.example/', 'javascript:alert(1)'])(
    'leaves the button out for the website %j',
    (websiteUrl) => {
      const d = composePresence({ ...base, websiteUrl }, t);
      expect(d.kind === 'publish' && d.activity.buttons).toBeNull();
    },
  );

  it('speaks the interface language', () => {
    const spanish = (key: string) => es.t(key);
    expect(lines(inProject, spanish)).toEqual(['The Salt Road', 'Escribiendo en el manuscrito']);
    expect(lines(base, spanish)).toEqual(['Nerith Studio', 'En el panel de proyectos']);
    const d = composePresence(base, spanish);
    expect(d.kind === 'publish' && d.activity.buttons?.[0]?.label).toBe('Visitar sitio web');
  });
});

describe('project title from the catalogue', () => {
  const projects = [
    { id: 'a', title: '  Ashes  ' },
    { id: 'b', title: ' ' },
  ];
  it.each<[string | null, boolean, string | null | undefined]>([
    ['a', true, 'Ashes'],
    ['a', false, 'Ashes'],
    ['b', true, null],
    ['z', true, null],
    ['z', false, undefined],
    [null, false, null],
  ])('of %s (catalogue known: %s)', (id, known, expected) => {
    expect(projectTitleOf(id, projects, known)).toBe(expected);
  });
});
