import { describe, expect, it } from 'vitest';
import { safeCssColor, toHex6 } from './colors';
import { addConnection, dialogValuesOf, labelConnection } from './connections';
import { videoIdOf } from './video';
import type { BoardEdge } from './types';

describe('the colour rule for stored fills', () => {
  it.each([
    ['#abc', '#abc'],
    ['  #AABBCCDD  ', '#AABBCCDD'],
    ['rgba(39, 39, 42, 0.52)', 'rgba(39, 39, 42, 0.52)'],
    ['HSL(120, 50%, 50%)', 'HSL(120, 50%, 50%)'],
    ['#ab', null],
    ['#abcdefabc', null],
    ['#abc;background:red', null],
    ['red', null],
    ['rgb(1,2,3) url(x)', null],
    ['rgb(var(--x))', null],
    ['rgb(1,2,3)"><img>', null],
    ['`rgb(1,2,3)`', null],
    [`rgb(${'1,'.repeat(40)}1)`, null],
    [12, null],
  ])('%j gives %j', (stored, expected) => {
    expect(safeCssColor(stored)).toBe(expected);
  });
});

describe('colours for the colour inputs', () => {
  it.each([
    ['#ABCDEF', '#abcdef'],
    ['#f0a', '#ff00aa'],
    ['rgb(1,2,3)', '#cbd5e1'],
    [undefined, '#cbd5e1'],
  ])('%j gives %s', (value, expected) => {
    expect(toHex6(value)).toBe(expected);
  });
});

describe('video ids', () => {
  it.each([
    ['https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=10', 'dQw4w9WgXcQ'],
    ['https://youtu.be/dQw4w9WgXcQ?t=42', 'dQw4w9WgXcQ'],
    ['https://www.youtube.com/embed/dQw4w9WgXcQ', 'dQw4w9WgXcQ'],
    ['  dQw4w9WgXcQ  ', 'dQw4w9WgXcQ'],
    ['look: youtu.be/abc_DEF-123 here', 'abc_DEF-123'],
    ['dQw4w9WgXc', ''],
    ['https://www.youtube.com/watch?list=x&v=dQw4w9WgXcQ', ''],
    ['https://example.test/watch?v=dQw4w9WgXcQ', ''],
    ['dQw4w9WgXcQ"><script>', ''],
  ])('%s gives %j', (text, id) => {
    expect(videoIdOf(text)).toBe(id);
  });
});

describe('connections', () => {
  const ends = { source: 'a', target: 'b', sourceHandle: 'out-right', targetHandle: 'in-left' };

  it('adds a new connection with the default look', () => {
    const [edge] = addConnection([], ends);
    expect(edge).toMatchObject({
      ...ends,
      type: 'smoothstep',
      animated: false,
      style: { stroke: '#cbd5e1', strokeWidth: 2 },
    });
  });

  it('refuses one that repeats the same nodes and points, but not other points', () => {
    const once = addConnection([], ends);
    expect(addConnection(once, ends)).toBe(once);
    const other = addConnection(once, { ...ends, targetHandle: 'in-top' });
    expect(other).toHaveLength(2);
    expect(new Set(other.map((e) => e.id)).size).toBe(2);
  });

  const edge: BoardEdge = {
    id: 'e',
    source: 'a',
    target: 'b',
    style: { stroke: '#F0A', strokeWidth: 2 },
  };

  it('opens the dialog with the stored label and colours as six-digit hex', () => {
    expect(dialogValuesOf({ ...edge, label: 'x', labelBgStyle: { stroke: 'bogus' } })).toEqual({
      label: 'x',
      cable: '#ff00aa',
      border: '#cbd5e1',
    });
  });

  it('a label of only spaces removes every label field and keeps the chosen cable colour', () => {
    const labelled = labelConnection(edge, {
      label: 'rivals',
      cable: '#111111',
      border: '#222222',
    });
    expect(labelled).toMatchObject({
      label: 'rivals',
      labelBgStyle: { stroke: '#222222' },
      labelBgPadding: [8, 4],
    });
    const cleared = labelConnection(labelled, {
      label: '   ',
      cable: '#333333',
      border: '#222222',
    });
    expect(cleared).toEqual({
      id: 'e',
      source: 'a',
      target: 'b',
      style: { stroke: '#333333', strokeWidth: 2 },
    });
  });
});
