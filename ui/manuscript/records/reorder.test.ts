import { describe, expect, it, vi } from 'vitest';
import { planReorder, reorderChapters, type DropPlace } from './reorder';
import { fakeClient, type RecordedCall } from './testing/fakeClient';

// Stored indexes deliberately not 0..n-1: after a delete they have gaps and
// repeats, and a reorder must renumber everything, not only the moved chapter.
const list = [
  { id: 'a', order_index: 0, title: 'A' },
  { id: 'b', order_index: 1, title: 'B' },
  { id: 'c', order_index: 1, title: 'C' },
  { id: 'd', order_index: 5, title: 'D' },
];

const ids = (chapters: readonly { id: string }[] | null) => chapters?.map((c) => c.id) ?? null;

describe('planReorder', () => {
  it.each<[string, string, string, DropPlace, string[] | null]>([
    ['dropped on itself', 'b', 'b', 'before', null],
    ['dropped after itself', 'b', 'b', 'after', null],
    ['before the neighbour it already precedes', 'b', 'c', 'before', null],
    ['after the neighbour it already follows', 'c', 'b', 'after', null],
    ['dragged chapter no longer listed', 'x', 'b', 'before', null],
    ['target no longer listed', 'b', 'x', 'after', null],
    ['after the next neighbour swaps them', 'b', 'c', 'after', ['a', 'c', 'b', 'd']],
    ['before the previous neighbour swaps them', 'c', 'b', 'before', ['a', 'c', 'b', 'd']],
    ['first to last', 'a', 'd', 'after', ['b', 'c', 'd', 'a']],
    ['first to just before last', 'a', 'd', 'before', ['b', 'c', 'a', 'd']],
    ['last to first', 'd', 'a', 'before', ['d', 'a', 'b', 'c']],
    ['last to just after first', 'd', 'a', 'after', ['a', 'd', 'b', 'c']],
    ['middle forward', 'b', 'd', 'after', ['a', 'c', 'd', 'b']],
  ])('%s', (_name, dragged, target, place, expected) => {
    const planned = planReorder(list, dragged, target, place);
    expect(ids(planned)).toEqual(expected);
    if (planned) {
      expect(planned.map((c) => c.order_index)).toEqual([0, 1, 2, 3]);
      // Everything but the position travels with the chapter.
      expect(planned.find((c) => c.id === 'a')?.title).toBe('A');
    }
  });

  it('leaves the shown list untouched', () => {
    const before = structuredClone(list);
    planReorder(list, 'a', 'd', 'after');
    expect(list).toEqual(before);
  });
});

const positionsWritten = (calls: RecordedCall[]) =>
  calls.map((call) => {
    expect(call).toMatchObject({ table: 'chapters', action: 'update' });
    return [call.filters, call.values];
  });

describe('reorderChapters', () => {
  it('shows the new order, writes every position and marks the project edited', async () => {
    const fake = fakeClient();
    const show = vi.fn();
    const onSaved = vi.fn();
    const outcome = await reorderChapters(fake.client, {
      chapters: list,
      draggedId: 'a',
      targetId: 'c',
      place: 'after',
      show,
      onSaved,
    });

    expect(outcome.kind).toBe('saved');
    expect(show).toHaveBeenCalledTimes(1);
    expect(ids(show.mock.calls[0]![0])).toEqual(['b', 'c', 'a', 'd']);
    expect(positionsWritten(fake.calls)).toEqual(
      ['b', 'c', 'a', 'd'].map((id, i) => [
        [{ op: 'eq', column: 'id', value: id }],
        { order_index: i },
      ]),
    );
    expect(onSaved).toHaveBeenCalledTimes(1);
  });

  it('sends the writes together rather than one after another', async () => {
    let pending = 0;
    let most = 0;
    const fake = fakeClient(async () => {
      pending += 1;
      most = Math.max(most, pending);
      await new Promise((resolve) => setTimeout(resolve, 0));
      pending -= 1;
      return { data: null };
    });
    await reorderChapters(fake.client, {
      chapters: list,
      draggedId: 'd',
      targetId: 'a',
      place: 'before',
      show: () => undefined,
    });
    expect(most).toBe(list.length);
  });

  it('asks nothing when the order would not change', async () => {
    const fake = fakeClient();
    const show = vi.fn();
    const onSaved = vi.fn();
    const outcome = await reorderChapters(fake.client, {
      chapters: list,
      draggedId: 'b',
      targetId: 'c',
      place: 'before',
      show,
      onSaved,
    });
    expect(outcome).toEqual({ kind: 'unchanged' });
    expect(fake.calls).toEqual([]);
    expect(show).not.toHaveBeenCalled();
    expect(onSaved).not.toHaveBeenCalled();
  });

  it.each<
    [string, (call: RecordedCall) => { data?: unknown; error?: { message: string; code: string } }]
  >([
    [
      'one write refused',
      (call) =>
        call.filters[0]?.value === 'c'
          ? { error: { message: 'permission denied', code: '42501' } }
          : { data: null },
    ],
    [
      'one write lost with the connection',
      (call) => {
        if (call.filters[0]?.value === 'c') throw new TypeError('Failed to fetch');
        return { data: null };
      },
    ],
  ])('puts the old order back when %s', async (_name, respond) => {
    const fake = fakeClient(respond);
    const show = vi.fn();
    const onSaved = vi.fn();
    const outcome = await reorderChapters(fake.client, {
      chapters: list,
      draggedId: 'a',
      targetId: 'd',
      place: 'after',
      show,
      onSaved,
    });

    expect(outcome.kind).toBe('rolledBack');
    if (outcome.kind === 'rolledBack') expect(outcome.error.message).not.toBe('');
    expect(show).toHaveBeenCalledTimes(2);
    expect(ids(show.mock.calls[0]![0])).toEqual(['b', 'c', 'd', 'a']);
    expect(show.mock.calls[1]![0]).toEqual(list);
    // Every position was still attempted; the ones that went through stay written.
    expect(fake.calls).toHaveLength(list.length);
    expect(onSaved).not.toHaveBeenCalled();
  });
});
