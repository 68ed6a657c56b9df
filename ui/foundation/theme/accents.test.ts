import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { ACCENT_SETS, type AccentSet } from './accents';

const css = readFileSync(`${process.cwd()}/ui/foundation/theme/theme.css`, 'utf8');
const VARIABLES: Record<keyof AccentSet, string> = {
  accent: '--accent-main',
  light: '--accent-light',
  powder: '--accent-powder',
  button: '--accent-button',
  strong: '--accent-strong',
  itemShadow: '--accent-item-shadow',
  badgeShadow: '--accent-badge-shadow',
};

/** The declarations of the rule for `theme` in theme.css. */
function block(theme: string): Record<string, string> {
  const selector =
    theme === 'navy' ? ":root.dark[data-theme='navy']" : `:root[data-theme='${theme}']`;
  const start = css.indexOf(`${selector} {`);
  expect(start, selector).toBeGreaterThanOrEqual(0);
  const body = css.slice(start, css.indexOf('}', start));
  return Object.fromEntries(
    [...body.matchAll(/(--[\w-]+):\s*([^;]+);/g)].map((m) => [
      m[1],
      (m[2] ?? '').trim().toLowerCase(),
    ]),
  );
}

describe('accent sets on the root', () => {
  it.each(Object.entries(ACCENT_SETS))(
    'the stylesheet carries the %s set the code knows',
    (theme, set) => {
      const declared = block(theme);
      for (const [field, variable] of Object.entries(VARIABLES))
        expect(declared[variable], `${theme} ${variable}`).toBe(
          set[field as keyof AccentSet].toLowerCase(),
        );
    },
  );

  it.each(['coral', 'sky', 'mint', 'sun'] as const)(
    'dialogs in %s use its powder, light, accent and button colours',
    (theme) => {
      const declared = block(theme);
      const set = ACCENT_SETS[theme];
      expect([
        declared['--dialog-bg'],
        declared['--dialog-border'],
        declared['--dialog-primary'],
        declared['--dialog-secondary'],
      ]).toEqual([set.powder, set.light, set.accent, set.button].map((c) => c.toLowerCase()));
    },
  );
});
