import { describe, expect, it } from 'vitest';
import { exportFileName } from './fileName';

// How a title is cleaned is the shared rule's, tested beside it; what this
// name adds is the prefix and extension, the fallbacks and the shorter stem.
describe('exportFileName', () => {
  it.each([
    ['The Salt Road', 'project', 'nerith_stats_The_Salt_Road.json'],
    ['  Dawn  ', 'project', 'nerith_stats_Dawn.json'],
    ['Tab\tand\nnew  line?', 'project', 'nerith_stats_Tab_and_new_line.json'],
    ['Canción del mar 🌊', 'project', 'nerith_stats_Canción_del_mar_🌊.json'],
    ['', 'project', 'nerith_stats_project.json'],
    ['   ', 'Mi proyecto', 'nerith_stats_Mi_proyecto.json'],
    ['<>:"/\\|?*', 'project', 'nerith_stats_proyecto.json'],
    ['', '', 'nerith_stats_proyecto.json'],
    ['...', 'project', 'nerith_stats_proyecto.json'],
    ['CON', 'project', 'nerith_stats_proyecto.json'],
    ['lpt1 ', 'project', 'nerith_stats_proyecto.json'],
  ])('%j (fallback %j) gives %s', (title, fallback, name) => {
    expect(exportFileName(title, fallback)).toBe(name);
  });

  it('keeps at most 80 characters of the title, and fewer where they would pass 255 bytes', () => {
    expect(exportFileName('x'.repeat(200), 'project')).toBe(`nerith_stats_${'x'.repeat(80)}.json`);
    const wide = exportFileName('🌊'.repeat(100), 'project');
    expect(wide).toBe(`nerith_stats_${'🌊'.repeat(50)}.json`);
    expect(new TextEncoder().encode(wide).length).toBeLessThanOrEqual(255);
  });
});
