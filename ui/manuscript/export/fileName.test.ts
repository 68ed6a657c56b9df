import { describe, expect, it } from 'vitest';
import { manuscriptFileName } from './fileName';

describe('manuscriptFileName', () => {
  it.each<[string | null | undefined, string]>([
    ['La ciudad  de  las nubes', 'La_ciudad_de_las_nubes_manuscrito.docx'],
    ['  Borde  ', 'Borde_manuscrito.docx'],
    [null, 'Proyecto_manuscrito.docx'],
    [undefined, 'Proyecto_manuscrito.docx'],
    ['', 'Proyecto_manuscrito.docx'],
    ['   ', '_manuscrito.docx'],
    ['Acts: I/II? "Draft" <v2> | *final*', 'Acts_III_Draft_v2__final_manuscrito.docx'],
    ['../../secret', '....secret_manuscrito.docx'],
    ['tab\there\u0007', 'tab_here_manuscrito.docx'],
  ])('%j gives %j', (title, name) => {
    expect(manuscriptFileName(title)).toBe(name);
  });

  it('stays within what file systems accept for a very long title', () => {
    const name = manuscriptFileName('á'.repeat(400));
    expect(new TextEncoder().encode(name).length).toBeLessThanOrEqual(255);
    expect(name.endsWith('_manuscrito.docx')).toBe(true);
  });
});
