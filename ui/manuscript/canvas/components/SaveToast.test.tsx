import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { SaveToast, type ToastMessage } from './SaveToast';

afterEach(cleanup);

function shown(message: ToastMessage | null) {
  const { container } = render(<SaveToast message={message} />);
  const toast = container.querySelector<HTMLElement>('[data-testid="canvas-toast"]')!;
  return { toast, icon: toast.querySelector('svg')?.innerHTML ?? null };
}

describe('SaveToast', () => {
  it.each([
    { tone: 'progress', text: 'Saving...', role: 'status', live: 'polite' },
    { tone: 'success', text: 'Saved', role: 'status', live: 'polite' },
    { tone: 'error', text: 'Could not save chapter', role: 'alert', live: 'assertive' },
  ] as const)('a $tone message is announced as $role', ({ tone, text, role, live }) => {
    const { toast, icon } = shown({ text, tone });
    expect(screen.getByRole(role)).toBe(toast);
    expect(toast.getAttribute('aria-live')).toBe(live);
    expect(toast.classList.contains(`save-toast--${tone}`)).toBe(true);
    expect(toast.classList.contains('canvas-toast--visible')).toBe(true);
    expect(toast.textContent).toBe(text);
    expect(icon).not.toBeNull();
  });

  it('gives a failure its own look, not the look of a save', () => {
    const saved = shown({ text: 'Saved', tone: 'success' });
    const failed = shown({ text: 'Could not save chapter', tone: 'error' });
    expect(failed.toast.className).not.toBe(saved.toast.className);
    expect(failed.icon).not.toBe(saved.icon);
  });

  it('keeps the detail line of a failure inside the alert', () => {
    shown({ text: 'Could not save chapter', detail: 'Retrying in 8 s', tone: 'error' });
    const alert = screen.getByRole('alert');
    expect(alert.querySelector('.canvas-toast-detail')?.textContent).toBe('Retrying in 8 s');
  });

  it('shows a message without a tone as a plain notice without an icon', () => {
    const { toast, icon } = shown({ text: 'Text replaced in 2 chapter(s).' });
    expect(screen.getByRole('status')).toBe(toast);
    expect(icon).toBeNull();
  });

  it('stays in the page, empty and hidden, while there is nothing to say', () => {
    const { toast } = shown(null);
    expect(toast.childNodes.length).toBe(0);
    expect(toast.classList.contains('canvas-toast--visible')).toBe(false);
    expect(toast.getAttribute('role')).toBe('status');
  });
});
