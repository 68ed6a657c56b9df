import { describe, expect, it } from 'vitest';
import { COVER_MAX_BYTES, coverFileName, coverFileProblem } from './coverFile';

const NOW = 1765780000123;

describe('cover file name', () => {
  it.each([
    ['Mi Portada Ñandú.PNG', `${NOW}-mi-portada-nandu.PNG`],
    ['.png', `${NOW}-png`],
    ['   ', `${NOW}-file`],
    ['', `${NOW}-file`],
    ['cover.', `${NOW}-cover`],
    ['  Crème   brûlée -- final!!.jpeg ', `${NOW}-creme-brulee-final.jpeg`],
    ['archive.tar.gz', `${NOW}-archivetar.gz`],
    ['¿¡?.webp', `${NOW}-file.webp`],
    ['../../etc/passwd', `${NOW}-etcpasswd`],
    ['名前.png', `${NOW}-file.png`],
    ['cover.png#1', `${NOW}-coverpng1`],
    ['holiday.my pic', `${NOW}-holidaymy-pic`],
  ])('%j is stored as %j', (name, stored) => {
    expect(coverFileName(name, NOW)).toBe(stored);
  });
});

describe('cover file check', () => {
  it.each([
    [{ type: 'image/png', size: 1000 }, null],
    [{ type: 'IMAGE/JPEG', size: COVER_MAX_BYTES }, null],
    [{ type: 'image/webp', size: COVER_MAX_BYTES + 1 }, 'too_large'],
    [{ type: 'text/plain', size: 10 }, 'not_image'],
    [{ type: '', size: 10 }, 'not_image'],
    [{ type: 'application/pdf', size: COVER_MAX_BYTES * 2 }, 'not_image'],
  ])('%j gives %j', (file, problem) => {
    expect(coverFileProblem(file)).toBe(problem);
  });
});
