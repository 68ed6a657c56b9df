import { render, screen } from '@testing-library/react';
import { I18nextProvider, useTranslation } from 'react-i18next';
import { beforeEach, describe, expect, it } from 'vitest';
import { createTextService, readStoredLanguage } from './i18n';

beforeEach(() => localStorage.clear());

describe('text service', () => {
  it.each([
    ['fr', 'en'],
    ['ES', 'en'],
    ['es', 'es'],
    ['en', 'en'],
  ])('a stored language %j starts as %j', (stored, expected) => {
    localStorage.setItem('nerith_language', stored);
    expect(readStoredLanguage()).toBe(expected);
  });

  it('falls back to English for keys Spanish leaves out, and to the key itself', () => {
    const t = createTextService('es').t;
    expect(t('nav.canvas')).toBe('Canvas');
    expect(t('nav.settings')).toBe('Ajustes');
    expect(t('nav.no_such_key')).toBe('nav.no_such_key');
  });

  it.each([
    { name: 'a value is inserted', values: { message: 'boom' }, expected: 'Sign in error: boom' },
    {
      name: 'a placeholder not passed stays visible',
      values: {},
      expected: 'Sign in error: {{message}}',
    },
    {
      name: 'a placeholder passed without a value is empty',
      values: { message: undefined },
      expected: 'Sign in error: ',
    },
    {
      name: 'markup in a value is not escaped by the service',
      values: { message: 'a & <b>' },
      expected: 'Sign in error: a & <b>',
    },
  ])('$name', ({ values, expected }) => {
    expect(createTextService('en').t('auth.alert_login_error', values)).toBe(expected);
  });

  it('renders a value holding markup as text', () => {
    function Title() {
      const { t } = useTranslation();
      return <h1>{t('welcome.title', { username: '<img src=x onerror=alert(1)>' })}</h1>;
    }
    const { container } = render(
      <I18nextProvider i18n={createTextService('en')}>
        <Title />
      </I18nextProvider>,
    );
    expect(screen.getByRole('heading').textContent).toBe(
      'Welcome back, <img src=x onerror=alert(1)>!',
    );
    expect(container.querySelector('img')).toBeNull();
  });
});
