import { describe, expect, it } from 'vitest';
import { TEXT_TABLES, type TextTree } from './tables';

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

describe('text tables', () => {
  it('hold the same keys in both languages', () => {
    const onlyEnglish = [...en.keys()].filter((k) => !es.has(k) && !ENGLISH_ONLY.has(k));
    const onlySpanish = [...es.keys()].filter((k) => !en.has(k));
    expect({ onlyEnglish, onlySpanish }).toEqual({ onlyEnglish: [], onlySpanish: [] });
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
  ])('%s reads as written', (key, english, spanish) => {
    expect([en.get(key), es.get(key)]).toEqual([english, spanish]);
  });

  it('has the sign-in group complete', () => {
    expect([...en.keys()].filter((k) => k.startsWith('auth.')).length).toBe(64);
  });
});
