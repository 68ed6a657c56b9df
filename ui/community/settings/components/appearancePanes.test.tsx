import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { SupabaseClient } from '../../../foundation/cloud';
import { createTextService } from '../../../foundation/i18n';
import { CHROME_LAYOUT_DEFAULTS, useChromeLayout } from '../../../foundation/appearance';
import { useLogoVariant } from '../../../foundation/brand';
import { AppearancePane } from './AppearancePane';
import { PersonalizationPane } from './PersonalizationPane';

// Only choices that never reach the cloud are made here; saving is covered end to end.
const noCloud = {} as SupabaseClient;

function show(pane: 'appearance' | 'personalization') {
  render(
    <I18nextProvider i18n={createTextService('en')}>
      {pane === 'appearance' ? (
        <AppearancePane cloud={noCloud} userId="u1" />
      ) : (
        <PersonalizationPane cloud={noCloud} userId="u1" />
      )}
    </I18nextProvider>,
  );
}

beforeEach(() => {
  localStorage.clear();
  useChromeLayout.setState({ ...CHROME_LAYOUT_DEFAULTS });
  useLogoVariant.getState().reset();
});
afterEach(cleanup);

describe('personalization pane', () => {
  it('with the floating island on, the positions are inert and the label hint shows', () => {
    useChromeLayout.setState({ chromeAppearance: 'floating', chromePosition: 'top' });
    show('personalization');
    const left = screen.getByRole('button', { name: 'Left' }) as HTMLButtonElement;
    expect(left.disabled).toBe(true);
    fireEvent.click(left);
    expect(useChromeLayout.getState().chromePosition).toBe('top');
    expect(
      screen.getByText(
        'With the floating island on, fixed position is ignored; drag the pill on screen.',
      ),
    ).toBeTruthy();
    expect(
      screen.getByText(/Side rails and the floating island always use icons only/),
    ).toBeTruthy();
  });

  it('a fixed top bar shows no hints, and the timeline box is off and locked', () => {
    show('personalization');
    expect(screen.queryByText(/Side rails and the floating island/)).toBeNull();
    expect(screen.queryByText(/fixed position is ignored/)).toBeNull();
    const timeline = screen.getByRole('checkbox', { name: 'Timeline' }) as HTMLInputElement;
    expect([timeline.checked, timeline.disabled]).toEqual([false, true]);
  });
});

describe('appearance pane', () => {
  it('marks the chosen logo and locks the reset while the logo is the default', () => {
    show('appearance');
    const pressed = () =>
      screen
        .getAllByRole('button', { pressed: true })
        .map((b) => b.getAttribute('data-logo-variant'))
        .filter(Boolean);
    expect(pressed()).toEqual(['normal']);
    expect((screen.getByRole('button', { name: 'Reset logo' }) as HTMLButtonElement).disabled).toBe(
      true,
    );
    cleanup();
    useLogoVariant.getState().setVariant(' CARBON ');
    show('appearance');
    expect(pressed()).toEqual(['carbon']);
    expect((screen.getByRole('button', { name: 'Reset logo' }) as HTMLButtonElement).disabled).toBe(
      false,
    );
  });
});
