import { describe, expect, it } from 'vitest';
import { resolveCloudConfig } from './config';

describe('cloud configuration', () => {
  const local = { url: 'http://127.0.0.1:5000', anonKey: 'local-key' };
  it.each([
    {
      name: 'build settings win',
      build: { url: 'https://x.example', anonKey: 'k' },
      local,
      expected: 'build',
    },
    {
      name: 'empty build settings use the local cloud',
      build: { url: '', anonKey: '' },
      local,
      expected: 'local',
    },
    {
      name: 'a build URL without a key is not used',
      build: { url: 'https://x.example', anonKey: ' ' },
      local,
      expected: 'local',
    },
    { name: 'nothing configured', build: {}, local: null, expected: null },
    {
      name: 'a local announcement with a non-text key',
      build: {},
      local: { url: 'http://h', anonKey: 5 },
      expected: null,
    },
  ])('$name', ({ build, local: announced, expected }) => {
    expect(resolveCloudConfig(build, announced)?.source ?? null).toBe(expected);
  });
});
