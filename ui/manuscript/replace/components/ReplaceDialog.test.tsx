import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createTextService } from '../../../foundation/i18n';
import { saveChapterContent, type ChapterRecord } from '../../records';
import { titleFromContent } from '../../editor';
import { fakeClient, type Responder } from '../../records/testing/fakeClient';
import { ReplaceDialog, type ReplaceDialogProps } from './ReplaceDialog';

const chapter = (id: string, title: string, content: string): ChapterRecord => ({
  id,
  project_id: 'p1',
  title,
  content,
  notes: '',
  order_index: 0,
  created_at: '2026-01-01T00:00:00Z',
});

const CHAPTERS = [
  chapter('c1', 'Harbour', '<h1>Harbour</h1><p>stored text</p>'),
  chapter('c2', 'Storm', '<h1>Storm</h1><p>Ana and Ana</p>'),
];

function open(change: Partial<ReplaceDialogProps> = {}, respond?: Responder) {
  const fake = fakeClient(respond);
  const props: ReplaceDialogProps = {
    write: (chapterId, html) =>
      saveChapterContent(fake.client, chapterId, html, titleFromContent(html)),
    chapters: CHAPTERS,
    openChapterId: 'c1',
    // The editor holds a newer text than the stored one.
    readOpenHtml: () => '<h1>Harbour</h1><p>Ana waits</p>',
    editable: true,
    settleSaves: vi.fn(() => Promise.resolve(CHAPTERS)),
    onApplied: vi.fn(),
    onClose: vi.fn(),
    ...change,
  };
  render(
    <I18nextProvider i18n={createTextService('en')}>
      <ReplaceDialog {...props} />
    </I18nextProvider>,
  );
  return { props, fake };
}

const type = (label: string, value: string) =>
  fireEvent.change(screen.getByLabelText(label), { target: { value } });
const preview = () => screen.getByTestId('replace-preview').textContent;
const replaceButton = () => screen.getByRole('button', { name: 'Replace' });

beforeEach(() => void vi.spyOn(console, 'error').mockImplementation(() => undefined));
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('the replace dialog', () => {
  it('counts live in the open chapter as the editor holds it, then in all chapters', () => {
    open();
    expect(screen.getByText('Harbour')).toBeTruthy();
    expect(preview()).toBe('Type text to find to see matches.');
    type('Find', 'Ana');
    expect(preview()).toBe('1 match in this chapter');
    fireEvent.click(screen.getByLabelText('All chapters'));
    expect(preview()).toBe('3 matches across 2 chapter(s)');
    // The scope's name replaces the chapter title under the heading.
    expect(screen.queryByText('Harbour')).toBeNull();
    type('Find', 'stored');
    expect(preview()).toBe('Type text to find to see matches.');
    expect(replaceButton()).toHaveProperty('disabled', true);
  });

  it('applies: settles the pending saves, writes, reports the changed chapters and closes', async () => {
    const { props, fake } = open();
    type('Find', 'Ana');
    type('Replace with', 'Eva');
    fireEvent.click(screen.getByLabelText('All chapters'));
    await act(async () => fireEvent.click(replaceButton()));
    expect(props.settleSaves).toHaveBeenCalledTimes(1);
    expect(fake.calls).toHaveLength(2);
    expect(props.onApplied).toHaveBeenCalledWith({
      updated: [
        { ...CHAPTERS[0], content: '<h1>Harbour</h1><p>Eva waits</p>' },
        { ...CHAPTERS[1], content: '<h1>Storm</h1><p>Eva and Eva</p>' },
      ],
      openChanged: true,
      count: 2,
    });
    expect(props.onClose).toHaveBeenCalled();
  });

  it('a failed write shows the error, updates nothing and keeps the dialog open', async () => {
    const { props } = open({}, () => ({ error: { message: 'denied', code: '42501' } }));
    type('Find', 'Ana');
    await act(async () => fireEvent.click(replaceButton()));
    expect(screen.getByRole('alert').textContent).toBe('Could not apply the replacement.');
    expect(props.onApplied).not.toHaveBeenCalled();
    expect(props.onClose).not.toHaveBeenCalled();
  });

  it('a pending save that does not get through replaces nothing', async () => {
    const { props, fake } = open({ settleSaves: vi.fn(() => Promise.resolve(null)) });
    type('Find', 'Ana');
    await act(async () => fireEvent.click(replaceButton()));
    expect(screen.getByRole('alert').textContent).toBe('Could not apply the replacement.');
    expect(fake.calls).toEqual([]);
    expect(props.onApplied).not.toHaveBeenCalled();
  });

  it('replaces in the chapters as the cloud holds them after the pending saves', async () => {
    const saved = [
      { ...CHAPTERS[0]! },
      { ...CHAPTERS[1]!, content: '<h1>Storm</h1><p>Ana saved late</p>' },
    ];
    const { props } = open({ settleSaves: vi.fn(() => Promise.resolve(saved)) });
    type('Find', 'Ana');
    fireEvent.click(screen.getByLabelText('All chapters'));
    await act(async () => fireEvent.click(replaceButton()));
    expect(props.onApplied).toHaveBeenCalledWith(
      expect.objectContaining({
        updated: [
          { ...CHAPTERS[0], content: '<h1>Harbour</h1><p> waits</p>' },
          { ...CHAPTERS[1], content: '<h1>Storm</h1><p> saved late</p>' },
        ],
      }),
    );
  });

  it('Enter without a find text or without a match explains why nothing happens', () => {
    const { props } = open();
    fireEvent.submit(screen.getByTestId('replace-dialog'));
    expect(screen.getByRole('alert').textContent).toBe('Enter the text you want to find.');
    type('Find', 'Nobody');
    fireEvent.submit(screen.getByTestId('replace-dialog'));
    expect(screen.getByRole('alert').textContent).toBe('No matches for that text.');
    expect(props.settleSaves).not.toHaveBeenCalled();
  });

  it('on a read-only canvas the fields are disabled and nothing can be applied', () => {
    const { props, fake } = open({ editable: false });
    expect(screen.getByLabelText('Find')).toHaveProperty('disabled', true);
    expect(screen.getByLabelText('Replace with')).toHaveProperty('disabled', true);
    expect(screen.getByLabelText('All chapters')).toHaveProperty('disabled', true);
    fireEvent.submit(screen.getByTestId('replace-dialog'));
    expect(fake.calls).toEqual([]);
    expect(props.settleSaves).not.toHaveBeenCalled();
  });

  it('Escape closes it, but not while the replacement is being written', async () => {
    let release: () => void = () => undefined;
    const { props } = open(
      {},
      () => new Promise((resolve) => (release = () => resolve({ data: { id: 'c1' } }))),
    );
    type('Find', 'Ana');
    await act(async () => fireEvent.click(replaceButton()));
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(props.onClose).not.toHaveBeenCalled();
    await act(async () => release());
    expect(props.onApplied).toHaveBeenCalled();
    cleanup();
    const second = open();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(second.props.onClose).toHaveBeenCalled();
  });
});
