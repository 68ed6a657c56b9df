import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { createTextService } from '../../i18n';
import { useAuthScreen } from '../store';
import { AuthForm } from './AuthForm';

function renderForm() {
  return render(
    <I18nextProvider i18n={createTextService('en')}>
      <AuthForm onPasswordUpdated={() => undefined} />
    </I18nextProvider>,
  );
}

const submit = () => document.querySelector<HTMLButtonElement>('form button[type="submit"]')!;

beforeEach(() => useAuthScreen.getState().reset());
afterEach(cleanup);

describe('sign-in form', () => {
  it('disables every input and shows the busy label while a call runs', () => {
    act(() => useAuthScreen.setState({ busy: true }));
    const { container } = renderForm();
    const inputs = [...container.querySelectorAll('input')];
    expect(inputs.length).toBeGreaterThan(0);
    expect(inputs.every((input) => input.disabled)).toBe(true);
    expect(submit().textContent).toBe('Signing in...');
    expect(submit().disabled).toBe(true);
  });

  it('refuses a sign-up without the legal tick, and checks before calling anything', async () => {
    act(() => useAuthScreen.getState().setMode('signUp'));
    renderForm();
    expect(submit().disabled).toBe(true);
    fireEvent.click(screen.getByRole('checkbox'));
    expect(submit().disabled).toBe(false);
    fireEvent.change(screen.getByLabelText('Username'), { target: { value: 'ana' } });
    fireEvent.change(screen.getByLabelText('Email'), { target: { value: 'ana@example.com' } });
    fireEvent.change(screen.getByLabelText('Password'), { target: { value: 'abcde' } });
    fireEvent.change(screen.getByLabelText('Confirm password'), { target: { value: 'abcde' } });
    await act(async () => {
      fireEvent.click(submit());
    });
    expect(useAuthScreen.getState().notice?.messageKey).toBe('auth.alert_password_min');
    expect(useAuthScreen.getState().busy).toBe(false);
  });

  it('switching between sign-in and sign-up clears the identifier, passwords and tick', () => {
    act(() =>
      useAuthScreen.setState({
        identifier: 'ana',
        password: 'x',
        confirmPassword: 'y',
        acceptedLegal: true,
        email: 'kept@example.com',
      }),
    );
    renderForm();
    fireEvent.click(screen.getByRole('button', { name: 'Sign up' }));
    expect(useAuthScreen.getState()).toMatchObject({
      mode: 'signUp',
      identifier: '',
      password: '',
      confirmPassword: '',
      acceptedLegal: false,
    });
  });

  it('opens the reset request from the sign-in form and comes back', () => {
    renderForm();
    fireEvent.click(screen.getByRole('button', { name: 'Forgot your password?' }));
    expect(screen.getByRole('heading').textContent).toBe('Reset your password');
    fireEvent.click(screen.getByRole('button', { name: 'Back to sign in' }));
    expect(screen.getByRole('heading').textContent).toBe('Sign in');
  });
});
