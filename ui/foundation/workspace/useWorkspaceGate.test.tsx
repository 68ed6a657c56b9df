import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { AccessLevel } from '../../community/access';
import { fakeClient } from '../../manuscript/records/testing/fakeClient';
import { useWorkspaceGate } from './useWorkspaceGate';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

// The catalogue lists the project, so the gate lets the writer in at once.
const listed = () =>
  fakeClient(() => ({
    data: [{ id: 'p1', user_id: 'u1', title: 'Book', created_at: '2026-01-01T00:00:00Z' }],
  }));

describe('the workspace gate and the access check', () => {
  it.each<[AccessLevel, boolean]>([
    ['none', true],
    ['viewer', false],
    ['owner', false],
    ['loading', false],
  ])('an access level of %s sends the writer home: %s', async (level, leaves) => {
    const leave = vi.fn();
    const { client } = listed();
    const { result, rerender } = renderHook(
      ({ access }: { access: AccessLevel }) => useWorkspaceGate(client, 'u1', 'p1', leave, access),
      { initialProps: { access: 'loading' as AccessLevel } },
    );
    await waitFor(() => expect(result.current).toBe('ok'));
    act(() => rerender({ access: level }));
    expect(leave).toHaveBeenCalledTimes(leaves ? 1 : 0);
    expect(result.current).toBe(leaves ? 'no' : 'ok');
  });
});
