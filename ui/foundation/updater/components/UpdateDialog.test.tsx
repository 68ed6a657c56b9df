import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { afterEach, describe, expect, it } from 'vitest';
import { createTextService } from '../../i18n';
import { resetUpdaterForTests, SYSTEM_NOTICE_KEY, useUpdater } from '../store';
import { UpdateDialog } from './UpdateDialog';

const offer = {
  rid: 3,
  version: '0.4.0',
  currentVersion: '0.3.10',
  date: '',
  body: '',
  installable: true,
};

function show(language: 'en' | 'es', installable: boolean) {
  useUpdater.setState({ pending: { ...offer, installable }, installing: false });
  render(
    <I18nextProvider i18n={createTextService(language)}>
      <UpdateDialog />
    </I18nextProvider>,
  );
  return screen.getAllByRole('button').map((b) => b.textContent);
}

afterEach(() => {
  cleanup();
  resetUpdaterForTests();
  localStorage.clear();
  delete window.__NERITH_HOST__;
});

describe('update dialog', () => {
  it.each([
    ['en', true, ['Not now', 'Update now'], 'Do you want to update now?'],
    ['es', true, ['Más tarde', 'Actualizar ahora'], '¿Quieres actualizar ahora?'],
    ['en', false, ['OK'], 'install the new version with that package manager'],
    ['es', false, ['Entendido'], 'instala la nueva versión con ese gestor de paquetes'],
  ] as const)('%s, installable %s: %j', (language, installable, buttons, message) => {
    expect(show(language, installable)).toEqual(buttons);
    expect(screen.getByText((text) => text.includes(message))).toBeTruthy();
    expect(screen.getByText(/0\.4\.0/)).toBeTruthy();
  });

  it('"OK" on the package-manager notice closes it for this version', async () => {
    const calls: string[] = [];
    window.__NERITH_HOST__ = {
      invoke: (cmd: string) => {
        calls.push(cmd);
        return Promise.resolve(null);
      },
      listen: () => () => undefined,
    };
    show('en', false);
    fireEvent.click(screen.getByRole('button', { name: 'OK' }));
    await waitFor(() => expect(calls).toEqual(['resources:close']));
    expect(useUpdater.getState().pending).toBeNull();
    expect(localStorage.getItem(SYSTEM_NOTICE_KEY)).toBe('0.4.0');
  });
});
