// A save that cannot reach the cloud (nothing listens at this address) is
// kept, shown as failed and tried again; a newer change takes its place.
import { createClient } from '@supabase/supabase-js';
import { afterEach, describe, expect, it } from 'vitest';
import { NO_ASIDE, type BoardNode } from './model/types';
import {
  flushBoardSave,
  pendingBoardSave,
  resetBoardSaves,
  scheduleBoardSave,
  useBoardSaves,
} from './saveQueue';

const unreachable = createClient('http://127.0.0.1:9', 'unused-key');
const note: BoardNode = {
  id: 'n',
  type: 'postItNode',
  position: { x: 0, y: 0 },
  data: { text: 'keep me' },
};

afterEach(() => resetBoardSaves());

describe('a save that fails', () => {
  it('stays queued, is reported, and gives way to a newer change', async () => {
    scheduleBoardSave({
      cloud: unreachable,
      projectId: 'p',
      rowId: 'r',
      nodes: [note],
      edges: [],
      aside: NO_ASIDE,
    });
    expect(useBoardSaves.getState().status).toBe('pending');
    expect(await flushBoardSave()).toBe(false);
    expect(useBoardSaves.getState()).toMatchObject({
      status: 'error',
      projectId: 'p',
      savedVersion: 0,
    });
    expect(useBoardSaves.getState().lastError).not.toBe('');
    expect(pendingBoardSave()?.nodes).toEqual([note]);

    const newer = { ...note, data: { text: 'newer' } };
    scheduleBoardSave({
      cloud: unreachable,
      projectId: 'p',
      rowId: 'r',
      nodes: [newer],
      edges: [],
      aside: NO_ASIDE,
    });
    expect(pendingBoardSave()?.nodes).toEqual([newer]);
  });
});
