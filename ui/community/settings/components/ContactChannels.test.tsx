import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { afterEach, describe, expect, it } from 'vitest';
import { createTextService } from '../../../foundation/i18n';
import { contactChannels, type ChannelSettings } from '../channels';
import { ContactChannels } from './ContactChannels';

function renderChannels(settings: ChannelSettings) {
  render(
    <I18nextProvider i18n={createTextService('en')}>
      <ContactChannels channels={contactChannels(settings)} />
    </I18nextProvider>,
  );
}

afterEach(cleanup);

describe('contact channels', () => {
  it('unfolds one mail channel at a time with its address and description', () => {
    renderChannels({
      supportEmail: 'help@nerith.example',
      managementEmail: 'hello@nerith.example',
      socialUrl: 'https://instagram.example/nerith',
    });
    expect(screen.queryByText('help@nerith.example')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Support' }));
    const link = screen.getByRole('link', { name: 'Write to support' });
    expect(link.getAttribute('href')).toBe('mailto:help@nerith.example');
    expect(screen.getByText('Issues, technical questions, and help with the app.')).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Partnerships & management' }));
    expect(screen.queryByText('help@nerith.example')).toBeNull();
    expect(screen.getByText('hello@nerith.example')).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Partnerships & management' }));
    expect(screen.queryByText('hello@nerith.example')).toBeNull();
    expect(screen.getByRole('button', { name: 'Open Nerith Studio on Instagram' })).toBeTruthy();
  });

  it('shows no button for a channel without an address', () => {
    renderChannels({ managementEmail: 'hello@nerith.example' });
    expect(screen.getAllByRole('button').map((b) => b.textContent)).toEqual([
      'Partnerships & management',
    ]);
  });
});
