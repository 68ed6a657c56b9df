import { describe, expect, it } from 'vitest';
import { applyThemeToRoot } from './themes';

describe('theme on the root element', () => {
  it.each([
    ['light', false, null],
    ['dark', true, null],
    ['navy', true, 'navy'],
    ['coral', false, 'coral'],
    ['sun', false, 'sun'],
    ['Dark', false, null],
    ['', false, null],
  ])('%j sets dark=%s data-theme=%j', (theme, dark, dataTheme) => {
    const root = document.createElement('html');
    root.classList.add('dark');
    root.setAttribute('data-theme', 'mint');
    applyThemeToRoot(theme, root);
    expect([root.classList.contains('dark'), root.getAttribute('data-theme')]).toEqual([
      dark,
      dataTheme,
    ]);
  });
});

describe('pre-paint script of the page', () => {
  it('applies the same root state as the theme service for every stored value', async () => {
    const { readFileSync } = await import('node:fs');
    const html = readFileSync(`${process.cwd()}/ui/index.html`, 'utf8');
    const script = /<script id="theme-prepaint">([\s\S]*?)<\/script>/.exec(html)?.[1];
    expect(script).toBeTruthy();
    for (const stored of [
      'light',
      'dark',
      'navy',
      'coral',
      'sky',
      'mint',
      'sun',
      'Dark',
      'hasOwnProperty',
      null,
    ]) {
      localStorage.clear();
      if (stored !== null) localStorage.setItem('nerith_theme', stored);
      const root = document.documentElement;
      root.className = 'dark';
      root.setAttribute('data-theme', 'mint');
      new Function(script!)();
      const fromScript = [root.classList.contains('dark'), root.getAttribute('data-theme')];
      const expected = document.createElement('html');
      applyThemeToRoot(stored, expected);
      expect(fromScript, String(stored)).toEqual([
        expected.classList.contains('dark'),
        expected.getAttribute('data-theme'),
      ]);
    }
  });
});
