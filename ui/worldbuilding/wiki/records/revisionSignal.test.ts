import { beforeEach, describe, expect, it } from 'vitest';
import { resetWikiRevision, useWikiRevision } from './revisionSignal';

describe('wiki revision signal', () => {
  beforeEach(resetWikiRevision);

  it('counts each raise and remembers the trimmed project', () => {
    useWikiRevision.getState().raise(' p1 ');
    useWikiRevision.getState().raise('p2');
    expect(useWikiRevision.getState()).toMatchObject({ counter: 2, lastProjectId: 'p2' });
  });

  it('ignores an empty project id', () => {
    useWikiRevision.getState().raise('p1');
    useWikiRevision.getState().raise('   ');
    expect(useWikiRevision.getState()).toMatchObject({ counter: 1, lastProjectId: 'p1' });
  });

  it('starts again from nothing after a reset', () => {
    useWikiRevision.getState().raise('p1');
    resetWikiRevision();
    expect(useWikiRevision.getState()).toMatchObject({ counter: 0, lastProjectId: null });
  });
});
