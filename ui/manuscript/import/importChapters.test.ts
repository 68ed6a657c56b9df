import { describe, expect, it } from 'vitest';
import { appendedPositions } from '../records';
import { importRows } from './importChapters';

describe('importRows', () => {
  const ids = { projectId: 'p1', userId: 'u1' };

  it('appends after the highest position, with the title as the leading heading', () => {
    const rows = importRows(
      [
        { title: ' Uno ', content: '<p>a</p>' },
        { title: '', content: '<p>b</p>' },
      ],
      appendedPositions(5, 2),
      ids,
      'Untitled',
    );
    expect(rows).toEqual([
      {
        project_id: 'p1',
        user_id: 'u1',
        order_index: 6,
        title: 'Uno',
        content: '<h1>Uno</h1><p>a</p>',
      },
      {
        project_id: 'p1',
        user_id: 'u1',
        order_index: 7,
        title: 'Untitled',
        content: '<h1>Untitled</h1><p>b</p>',
      },
    ]);
  });

  it('keeps the whole long title in the heading (the row cuts it when stored)', () => {
    const title = 'L'.repeat(600);
    const [row] = importRows([{ title, content: '<p>a</p>' }], [0], ids, 'Untitled');
    expect(row!.content).toBe(`<h1>${title}</h1><p>a</p>`);
  });

  it('writes a title with markup characters as text', () => {
    const [row] = importRows([{ title: 'A <b> & C', content: '<p>a</p>' }], [0], ids, 'U');
    expect(row!.content).toBe('<h1>A &lt;b&gt; &amp; C</h1><p>a</p>');
  });
});
