import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { assembleTables, TEXT_TABLES, type TextTree } from './tables';

/** Spanish deliberately shows these navigation labels in English. */
const ENGLISH_ONLY = new Set(['nav.canvas', 'nav.wiki', 'nav.blueprint']);

function leaves(tree: TextTree, prefix = ''): Map<string, unknown> {
  const out = new Map<string, unknown>();
  for (const [key, value] of Object.entries(tree)) {
    const path = prefix + key;
    if (value !== null && typeof value === 'object' && !Array.isArray(value)) {
      for (const [k, v] of leaves(value as TextTree, path + '.')) out.set(k, v);
    } else out.set(path, value);
  }
  return out;
}

const placeholders = (text: unknown) =>
  typeof text === 'string'
    ? [...text.matchAll(/\{\{\s*(\w+)\s*\}\}/g)].map((m) => m[1]).sort()
    : [];

const en = leaves(TEXT_TABLES.en);
const es = leaves(TEXT_TABLES.es);

/** Whether a dotted key names a text or a group of texts in the tree. */
function holds(tree: TextTree, key: string): boolean {
  let node: unknown = tree;
  for (const part of key.split('.')) {
    if (node === null || typeof node !== 'object' || Array.isArray(node)) return false;
    if (!Object.hasOwn(node, part)) return false;
    node = (node as TextTree)[part];
  }
  return true;
}

// Tests run from the repository root.
const UI_ROOT = join(process.cwd(), 'ui');

function sourceFiles(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return entry.name === 'node_modules' ? [] : sourceFiles(path);
    // Tests look up missing keys on purpose, to see the fallback.
    return /\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

/**
 * Every key the interface names in its code: the argument of a lookup, and the
 * keys kept in tables and records for a later lookup (`labelKey: '…'`), which
 * are string literals starting with one of the groups. Keys built at run time
 * cannot be found this way and are left to the tests of their screens.
 */
function keysUsedInCode(): Map<string, string> {
  const groups = Object.keys(TEXT_TABLES.en).join('|');
  const literal = new RegExp(`['"]((?:${groups})\\.[A-Za-z0-9_.]*[A-Za-z0-9_])['"]`, 'g');
  const used = new Map<string, string>();
  for (const file of sourceFiles(UI_ROOT)) {
    for (const match of readFileSync(file, 'utf8').matchAll(literal)) {
      if (!used.has(match[1]!)) used.set(match[1]!, file.slice(UI_ROOT.length));
    }
  }
  return used;
}

describe('text tables', () => {
  it('hold the same keys in both languages', () => {
    const onlyEnglish = [...en.keys()].filter((k) => !es.has(k) && !ENGLISH_ONLY.has(k));
    const onlySpanish = [...es.keys()].filter((k) => !en.has(k));
    expect({ onlyEnglish, onlySpanish }).toEqual({ onlyEnglish: [], onlySpanish: [] });
  });

  it('hold every key the interface looks up, in both languages', () => {
    const used = keysUsedInCode();
    // The scan must see the code, or this test would pass on nothing.
    expect(used.get('common.cancel')).toBeDefined();
    const missing = [...used]
      .filter(
        ([key]) =>
          !holds(TEXT_TABLES.en, key) || (!holds(TEXT_TABLES.es, key) && !ENGLISH_ONLY.has(key)),
      )
      .map(([key, file]) => `${key} (${file})`);
    expect(missing).toEqual([]);
  });

  it('use the same placeholders in both languages', () => {
    const differing = [...en.keys()]
      .filter((k) => es.has(k))
      .filter((k) => placeholders(en.get(k)).join() !== placeholders(es.get(k)).join());
    expect(differing).toEqual([]);
  });

  it('have no empty texts', () => {
    const empty = [...en, ...es]
      .filter(([, v]) => typeof v === 'string' && v.trim() === '')
      .map(([k]) => k);
    expect(empty).toEqual([]);
  });

  it.each([
    [
      'auth.alert_password_min',
      'Password must be at least 6 characters.',
      'La contraseña debe tener al menos 6 caracteres.',
    ],
    [
      'auth.login_wrong_credentials',
      "That email, username, or password doesn't look right. Check them and try again.",
      'El correo, el usuario o la contraseña no son correctos. Compruébalos e inténtalo de nuevo.',
    ],
    [
      'editor.kicked_from_project',
      'The owner has removed your access to this project.',
      'El dueño ha retirado tu acceso a este proyecto.',
    ],
    ['nav.err_sign_out', 'Error signing out: {{message}}', 'Error al cerrar sesión: {{message}}'],
    ['topbar.loading_session', 'Loading session...', 'Cargando sesión...'],
    ['editor.font_courier_typewriter', 'Courier (typewriter)', 'Courier (Máquina de escribir)'],
    ['confirm_dialog.delete_chapter.title', 'Delete chapter', 'Eliminar capítulo'],
    [
      'confirm_dialog.delete_project.message',
      'Are you sure you want to delete this project? This action cannot be undone.',
      '¿Seguro que quieres eliminar este proyecto? Esta acción no se puede deshacer.',
    ],
    [
      'confirm_dialog.delete_comparator_character.message',
      'Are you sure you want to remove "{{name}}" from the comparator?',
      '¿Seguro que quieres eliminar a «{{name}}» del comparador?',
    ],
    ['settings.window_size_title', 'Window size', 'Tamaño de ventana'],
    [
      'settings.window_size_desc',
      'Desktop app only. Pick a fixed size, maximized window, or fullscreen. The choice is saved for the next launch.',
      'Solo en la aplicación de escritorio. Elige un tamaño fijo, la ventana maximizada o la pantalla completa. La elección se guarda para el próximo inicio.',
    ],
    [
      'settings.window_preset_maximized',
      'Maximized (fills the desktop, taskbar visible)',
      'Maximizada (ocupa el escritorio, con la barra de tareas visible)',
    ],
  ])('%s reads as written', (key, english, spanish) => {
    expect([en.get(key), es.get(key)]).toEqual([english, spanish]);
  });

  it.each([
    ['auth', 65],
    // Every confirmation of a destructive action (a title and a message each), and the
    // question about unsaved changes with its two answers.
    ['confirm_dialog', 26],
  ])('has the %s group complete', (group, count) => {
    expect([...en.keys()].filter((k) => k.startsWith(`${group}.`)).length).toBe(count);
  });
});

describe('namespaces split over several files', () => {
  const file = (tree: TextTree) => ({ default: tree });

  it('merges the parts of one namespace into one tree', () => {
    const tables = assembleTables({
      './locales/en/wiki.json': file({ title: 'Wiki', fields: { name: 'Name' } }),
      './locales/en/wiki.board.json': file({ fields: { label: 'Label' }, board: { save: 'Save' } }),
      './locales/es/wiki.json': file({ title: 'Wiki' }),
    });
    expect(tables.en.wiki).toEqual({
      title: 'Wiki',
      fields: { name: 'Name', label: 'Label' },
      board: { save: 'Save' },
    });
    expect(tables.es.wiki).toEqual({ title: 'Wiki' });
  });

  it('refuses a key that two files define', () => {
    expect(() =>
      assembleTables({
        './locales/en/wiki.json': file({ fields: { name: 'Name' } }),
        './locales/en/wiki.board.json': file({ fields: { name: 'Other' } }),
      }),
    ).toThrow('text key defined twice: en:wiki.fields.name');
  });
});
