import { beforeEach, describe, expect, it } from 'vitest';
import { useProjectCatalogue } from '../../community/dashboard';
import type { SharedProjectSummary } from '../../community/dashboard';
import { handleMembershipRemoved, isInsideProject } from './userSession';
import { useFrame } from './store';

const shared = (id: string) => ({ id }) as SharedProjectSummary;

function navigator(path: string) {
  const visits: string[] = [];
  return {
    visits,
    nav: { path: () => path, go: (target: string) => void visits.push(target) },
  };
}

beforeEach(() => {
  localStorage.clear();
  useFrame.setState({ removedNotice: null });
  useProjectCatalogue.setState({ sharedProjects: [shared('p1'), shared('p2')] });
});

describe('membership removed', () => {
  it.each([
    ['/project/p1', 'p1', true],
    ['/project/p1/wiki', 'p1', true],
    ['/project/p10', 'p1', false],
    ['/project/', 'p1', false],
    ['/', 'p1', false],
  ])('%s is inside project %s: %s', (path, id, inside) => {
    expect(isInsideProject(path, id)).toBe(inside);
  });

  it('inside the project: goes home, shows the notice and forgets the project', () => {
    localStorage.setItem('nerith_workspace_recovery_path', '/project/p1');
    localStorage.setItem('nerith_workspace_recovery_at', String(Date.now()));
    localStorage.setItem('nerith_active_project_route', 'p1');
    const { nav, visits } = navigator('/project/p1');
    handleMembershipRemoved('p1', nav);
    expect(visits).toEqual(['/']);
    expect(useFrame.getState().removedNotice?.key).toBe('editor.kicked_from_project');
    expect(useProjectCatalogue.getState().sharedProjects.map((p) => p.id)).toEqual(['p2']);
    expect(localStorage.length).toBe(0);
  });

  it('elsewhere: the list shrinks, nothing else moves', () => {
    localStorage.setItem('nerith_active_project_route', 'p2');
    const { nav, visits } = navigator('/project/p2');
    handleMembershipRemoved('p1', nav);
    expect(visits).toEqual([]);
    expect(useFrame.getState().removedNotice).toBeNull();
    expect(localStorage.getItem('nerith_active_project_route')).toBe('p2');
  });

  it('a second removal restarts the notice', () => {
    const { nav } = navigator('/project/p1');
    handleMembershipRemoved('p1', nav);
    const first = useFrame.getState().removedNotice?.serial;
    handleMembershipRemoved('p1', nav);
    expect(useFrame.getState().removedNotice?.serial).not.toBe(first);
  });
});
