import { describe, expect, it } from 'vitest';
import { cleanFileStem } from './fileName';

describe('cleanFileStem', () => {
  it.each([
    ['Mi novela', 'Mi_novela'],
    ['  El   largo\tviaje \n', 'El_largo_viaje'],
    ['a/b\\c:d*e?f"g<h>i|j', 'abcdefghij'],
    ['bell\u0007here\u007f', 'bellhere'],
    ['line\u0000break', 'linebreak'],
    ['../../etc/passwd', '....etcpasswd'],
    ['Cien años de soledad', 'Cien_años_de_soledad'],
    ['   ', ''],
    ['???', ''],
  ])('%j becomes %j', (title, stem) => {
    expect(cleanFileStem(title)).toBe(stem);
  });

  it('cuts long titles on a character boundary within the byte budget', () => {
    const stem = cleanFileStem('ñ'.repeat(300), 11);
    expect(stem).toBe('ñ'.repeat(5));
    const emoji = cleanFileStem('📖'.repeat(10), 10);
    expect(emoji).toBe('📖📖');
  });
});
