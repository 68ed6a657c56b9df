import { describe, expect, it } from 'vitest';
import { firstTab, resolveActiveTab, visibleTabs, type TabContext } from './tabs';

const base: TabContext = {
  projectOpen: false,
  isReader: false,
  ownsProject: false,
  socialTab: true,
  collaboratorsTab: true,
};

describe('settings tab rules', () => {
  const cases: Array<{ name: string; ctx: Partial<TabContext>; tabs: string[]; first: string }> = [
    {
      name: 'dashboard',
      ctx: {},
      tabs: [
        'preferencias',
        'personalizacion',
        'apariencia',
        'roadmap',
        'usuario',
        'social',
        'privacidad',
        'contacto',
      ],
      first: 'preferencias',
    },
    {
      name: 'dashboard, reader flag ignored without a project',
      ctx: { isReader: true, ownsProject: true },
      tabs: [
        'preferencias',
        'personalizacion',
        'apariencia',
        'roadmap',
        'usuario',
        'social',
        'privacidad',
        'contacto',
      ],
      first: 'preferencias',
    },
    {
      name: 'own project',
      ctx: { projectOpen: true, ownsProject: true },
      tabs: [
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
      ],
      first: 'exportar',
    },
    {
      name: 'project whose owner is not (yet) known to be the writer',
      ctx: { projectOpen: true },
      tabs: [
        'exportar',
        'preferencias',
        'personalizacion',
        'apariencia',
        'roadmap',
        'usuario',
        'social',
        'privacidad',
        'contacto',
      ],
      first: 'exportar',
    },
    {
      name: 'reader of a project',
      ctx: { projectOpen: true, isReader: true },
      tabs: [
        'preferencias',
        'apariencia',
        'roadmap',
        'usuario',
        'social',
        'privacidad',
        'contacto',
      ],
      first: 'apariencia',
    },
    {
      name: 'own project with the social and collaborators tabs switched off',
      ctx: { projectOpen: true, ownsProject: true, socialTab: false, collaboratorsTab: false },
      tabs: [
        'exportar',
        'preferencias',
        'personalizacion',
        'apariencia',
        'roadmap',
        'usuario',
        'privacidad',
        'contacto',
      ],
      first: 'exportar',
    },
  ];

  it.each(cases)('$name', ({ ctx, tabs, first }) => {
    const full = { ...base, ...ctx };
    expect(visibleTabs(full)).toEqual(tabs);
    expect(firstTab(full)).toBe(first);
  });

  it('falls back to the first available pane when the preferred one is not in the build', () => {
    const available = ['preferencias', 'usuario'] as const;
    expect(firstTab({ ...base, projectOpen: true }, available)).toBe('preferencias');
    expect(firstTab({ ...base, projectOpen: true, isReader: true }, available)).toBe(
      'preferencias',
    );
    expect(visibleTabs(base, available)).toEqual(['preferencias', 'usuario']);
    expect(firstTab(base, [])).toBeNull();
  });

  it.each([
    {
      name: 'collaborators switched off while open',
      ctx: { projectOpen: true, ownsProject: true, collaboratorsTab: false },
      active: 'colaboradores',
      next: 'exportar',
    },
    {
      name: 'writer becomes a reader on the manuscript tab',
      ctx: { projectOpen: true, isReader: true },
      active: 'exportar',
      next: 'apariencia',
    },
    {
      name: 'social switched off on the dashboard',
      ctx: { socialTab: false },
      active: 'social',
      next: 'preferencias',
    },
    {
      name: 'a still-visible tab stays',
      ctx: { projectOpen: true },
      active: 'usuario',
      next: 'usuario',
    },
  ] as const)('active tab: $name', ({ ctx, active, next }) => {
    expect(resolveActiveTab(active, { ...base, ...ctx })).toBe(next);
  });
});
