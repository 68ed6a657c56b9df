import { describe, expect, it } from 'vitest';
import { previewHtml } from './preview';

describe('previewHtml', () => {
  it.each([
    [
      'keeps the chapter model',
      '<h1>T</h1><p><strong>a</strong> <span data-drop-cap="">b</span></p>',
      '<h1>T</h1><p><strong>a</strong> <span data-drop-cap="">b</span></p>',
    ],
    ['drops scripts', '<p>a</p><script>alert(1)</script>', '<p>a</p>'],
    ['drops event attributes', '<p onclick="alert(1)">a</p>', '<p>a</p>'],
    ['drops script addresses', '<a href="javascript:alert(1)">x</a>', '<a>x</a>'],
    [
      'drops foreign elements but keeps their text',
      '<p><img src="x" onerror="alert(1)">t<iframe></iframe></p>',
      '<p>t</p>',
    ],
  ])('%s', (_, input, expected) => {
    expect(previewHtml(input)).toBe(expected);
  });
});
