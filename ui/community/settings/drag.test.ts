import { describe, expect, it } from 'vitest';
import { dragOffset, startsDrag } from './drag';

describe('panel drag', () => {
  it.each([
    ['<h2>Title</h2>', 'h2', true],
    ['<button><span>×</span></button>', 'span', false],
    ['<input />', 'input', false],
    ['<a href="#">x</a>', 'a', false],
    ['<div role="button">x</div>', 'div', false],
  ])('pressing on %s picks the panel up: %s', (html, selector, expected) => {
    const header = document.createElement('header');
    header.innerHTML = html;
    expect(startsDrag(header.querySelector(selector))).toBe(expected);
  });

  it('does not start from a target that is not an element', () => {
    expect(startsDrag(null)).toBe(false);
  });

  const viewport = { width: 1000, height: 800 };
  it.each([
    ['follows the pointer', { x: 600, y: 300 }, { x: 100, y: -100 }],
    ['stops where the pointer leaves on the left', { x: -300, y: 300 }, { x: -500, y: -100 }],
    ['stops where the pointer leaves at the bottom', { x: 600, y: 2000 }, { x: 100, y: 400 }],
  ])('%s', (_n, pointer, expected) => {
    expect(dragOffset(pointer, { x: 500, y: 400 }, viewport)).toEqual(expected);
  });
});
