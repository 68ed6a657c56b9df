import { act, renderHook } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { leaveWhenAllowed } from './leaveGuards';
import { useUnsavedGuard } from './useUnsavedGuard';

describe('useUnsavedGuard', () => {
  it('lets a move go at once while nothing is changed', () => {
    const { result, unmount } = renderHook(() => useUnsavedGuard('form', false));
    const proceed = vi.fn();
    act(() => result.current.leave(proceed));
    act(() => leaveWhenAllowed(proceed));
    expect(proceed).toHaveBeenCalledTimes(2);
    expect(result.current.asking).toBeNull();
    unmount();
  });

  it('holds its own moves and the frame’s until the writer discards, and keeps editing otherwise', () => {
    const { result, unmount } = renderHook(() => useUnsavedGuard('form', true));
    const toOtherTab = vi.fn();
    act(() => leaveWhenAllowed(toOtherTab));
    expect(toOtherTab).not.toHaveBeenCalled();
    act(() => result.current.asking?.keep());
    expect(result.current.asking).toBeNull();
    expect(toOtherTab).not.toHaveBeenCalled();

    const close = vi.fn();
    act(() => result.current.leave(close));
    act(() => result.current.asking?.discard());
    expect(close).toHaveBeenCalledTimes(1);
    unmount();
    // Gone with its screen: nothing holds the frame any more.
    leaveWhenAllowed(toOtherTab);
    expect(toOtherTab).toHaveBeenCalledTimes(1);
  });
});
