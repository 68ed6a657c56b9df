import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createTextService } from '../../../foundation/i18n';
import type { ChapterRecord } from '../../records';
import { ChapterList, dropPlaceFor, type ChapterListProps } from './ChapterList';

const chapter = (id: string, title: string, extra: Partial<ChapterRecord> = {}): ChapterRecord => ({
  id,
  project_id: 'p1',
  title,
  content: '',
  notes: '',
  order_index: 0,
  created_at: '',
  ...extra,
});

function show(change: Partial<ChapterListProps> = {}) {
  const props: ChapterListProps = {
    chapters: [
      chapter('a', 'Harbour'),
      chapter('b', 'Storm', { status: 'revision' }),
      chapter('c', 'Calm', { status: 'terminado' }),
    ],
    openId: 'a',
    editable: true,
    liveCount: 1200,
    total: 4500,
    wordCap: null,
    chapterLimitReached: false,
    onOpen: vi.fn(),
    onCreate: vi.fn(),
    onRename: vi.fn(),
    onStatus: vi.fn(),
    onDelete: vi.fn(),
    onVersions: vi.fn(),
    onReorder: vi.fn(),
    ...change,
  };
  render(
    <I18nextProvider i18n={createTextService('en')}>
      <ChapterList {...props} />
    </I18nextProvider>,
  );
  return props;
}

const row = (title: string) => {
  const found = screen.getByText(title).closest('li');
  if (!found) throw new Error(`no row ${title}`);
  return found;
};

afterEach(cleanup);

describe('the chapters panel', () => {
  it('colours rows by status before marking the open one', () => {
    show({ openId: 'b' });
    expect(row('Harbour').className).toBe('chapter-row');
    expect(row('Storm').className).toBe('chapter-row chapter-row--review');
    expect(row('Calm').className).toBe('chapter-row chapter-row--done');
  });

  it('offers the version history in the open chapter’s menu only', () => {
    const props = show();
    fireEvent.click(within(row('Storm')).getByRole('button', { name: 'Chapter options' }));
    expect(screen.queryByRole('menuitem', { name: 'Version history' })).toBeNull();
    fireEvent.click(within(row('Harbour')).getByRole('button', { name: 'Chapter options' }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Version history' }));
    expect(props.onVersions).toHaveBeenCalledOnce();
  });

  it('a read-only list has no grips, menus or new-chapter button', () => {
    show({ editable: false });
    expect(screen.queryAllByTestId('chapter-grip')).toEqual([]);
    expect(screen.queryByRole('button', { name: 'Chapter options' })).toBeNull();
    expect(screen.queryByRole('button', { name: '+ New chapter' })).toBeNull();
  });

  it('at the chapter limit the new-chapter button is disabled and says why', () => {
    const props = show({ chapterLimitReached: true });
    const create = screen.getByRole('button', { name: '+ New chapter' });
    expect(create).toHaveProperty('disabled', true);
    expect(create.getAttribute('title')).toBe("This event's chapter limit has been reached");
    expect(screen.getByTestId('chapter-limit-hint').textContent).toBe(
      "This event's chapter limit has been reached",
    );
    fireEvent.click(create);
    expect(props.onCreate).not.toHaveBeenCalled();
  });

  it.each([
    [null, 4500, '4,500', false],
    [5000, 4500, '4,500 / 5,000', false],
    [4500, 4500, '4,500 / 4,500', true],
  ])(
    'with a cap of %s and a total of %d the footer reads "%s", over: %s',
    (cap, total, text, over) => {
      show({ wordCap: cap, total });
      const footer = screen.getByTestId('word-figures');
      expect(footer.textContent).toContain(`Total: ${text}`);
      expect(footer.getAttribute('data-over-cap')).toBe(String(over));
      expect(footer.textContent?.includes('⚠')).toBe(over);
    },
  );

  it.each([
    [110, 'after'],
    [100.5, 'after'],
    [100, 'before'],
    [81, 'before'],
  ] as const)('a drop at y %d on a row from 80 to 120 lands %s it', (y, place) => {
    expect(dropPlaceFor(y, { top: 80, height: 40 })).toBe(place);
  });
});
