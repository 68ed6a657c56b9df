import { describe, expect, it } from 'vitest';
import { exportFileName } from './fileName';

describe('exportFileName', () => {
  it.each([
    ['The Salt Road', 'project', 'nerith_stats_The_Salt_Road.json'],
    ['  Dawn  ', 'project', 'nerith_stats_Dawn.json'],
    ['a/b\\c:d*e?f"g<h>i|j', 'project', 'nerith_stats_abcdefghij.json'],
    ['Tab\tand\nnew  line', 'project', 'nerith_stats_Tab_and_new_line.json'],
    ['bell\u0007 and del\u007f', 'project', 'nerith_stats_bell_and_del.json'],
    ['<>:"/\\|?*', 'project', 'nerith_stats_proyecto.json'],
    ['', 'project', 'nerith_stats_project.json'],
    ['   ', 'proyecto', 'nerith_stats_proyecto.json'],
    ['Ends with dots...', 'project', 'nerith_stats_Ends_with_dots.json'],
    ['...', 'project', 'nerith_stats_proyecto.json'],
    ['CON', 'project', 'nerith_stats_proyecto.json'],
    ['Canción del mar 🌊', 'project', 'nerith_stats_Canción_del_mar_🌊.json'],
  ])('%j (fallback %j) gives %s', (title, fallback, name) => {
    expect(exportFileName(title, fallback)).toBe(name);
  });

  it('keeps at most 80 characters of the title without splitting a character', () => {
    const name = exportFileName('🌊'.repeat(100), 'project');
    expect(name).toBe(`nerith_stats_${'🌊'.repeat(80)}.json`);
    expect(exportFileName('x'.repeat(200), 'project')).toBe(`nerith_stats_${'x'.repeat(80)}.json`);
  });
});
