import { existsSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { LOGO_VARIANTS, logoImageUrl, normalizeLogoVariant } from '.';

describe('normalizeLogoVariant', () => {
  it.each([
    ['normal', 'normal'],
    ['carbon', 'carbon'],
    ['  CARBON  ', 'carbon'],
    ['Invertido', 'invertido'],
    ['\tmarmol\n', 'marmol'],
    ['marble', 'normal'],
    ['car bon', 'normal'],
    ['', 'normal'],
    [null, 'normal'],
    [undefined, 'normal'],
    [3, 'normal'],
    [{ variant: 'carbon' }, 'normal'],
  ])('%j becomes %s', (value, expected) => {
    expect(normalizeLogoVariant(value)).toBe(expected);
  });
});

describe('logoImageUrl', () => {
  // The images are rendered at build time from one SVG per variant; a variant
  // added here without its artwork would show a broken image.
  it.each(LOGO_VARIANTS)('%s has its own image and an SVG source for it', (variant) => {
    const url = logoImageUrl(variant);
    const source = url.replace(/^\//, '').replace(/\.png$/, '.svg');
    expect(existsSync(`${process.cwd()}/assets/brand/${source}`)).toBe(true);
    expect(LOGO_VARIANTS.filter((other) => logoImageUrl(other) === url)).toEqual([variant]);
  });
});
