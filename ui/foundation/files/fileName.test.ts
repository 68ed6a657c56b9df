import { describe, expect, it } from 'vitest';
import { cleanFileStem, isReservedFileStem } from './fileName';

describe('cleanFileStem', () => {
  it.each([
    ['Mi novela', 'Mi_novela'],
    ['  El   largo\tviaje \n', 'El_largo_viaje'],
    ['a/b\\c:d*e?f"g<h>i|j', 'abcdefghij'],
    ['bell\u0007here\u007f', 'bellhere'],
    ['line\u0000break', 'linebreak'],
    ['../../etc/passwd', '....etcpasswd'],
    ['Cien años de soledad', 'Cien_años_de_soledad'],
    ['Ends with dots...', 'Ends_with_dots'],
    ['Why? /', 'Why'],
    ['Final *', 'Final'],
    ['v1.2', 'v1.2'],
    ['...', ''],
    ['..', ''],
    ['. _ .', ''],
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

  it.each([
    ['x'.repeat(100), 'x'.repeat(80)],
    ['📖'.repeat(100), '📖'.repeat(50)],
    // The cut can leave a trailing dot, which goes like any other.
    [`${'x'.repeat(79)}.y`, 'x'.repeat(79)],
  ])('keeps the tighter of 80 characters and 200 bytes of %j', (title, stem) => {
    expect(cleanFileStem(title, 200, 80)).toBe(stem);
  });
});

describe('isReservedFileStem', () => {
  it.each([
    ['CON', true],
    ['con', true],
    ['Nul', true],
    ['COM1', true],
    ['lpt9', true],
    ['PRN', true],
    ['AUX', true],
    ['CONsole', false],
    ['COM10', false],
    ['My_CON', false],
    ['', false],
  ])('%j: %s', (stem, reserved) => {
    expect(isReservedFileStem(stem)).toBe(reserved);
  });
});
