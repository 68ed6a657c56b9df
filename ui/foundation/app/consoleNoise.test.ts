import { describe, expect, it } from 'vitest';
import { consoleText, isConsoleNoise } from './consoleNoise';

describe('console noise', () => {
  it.each([
    [["Tracking Prevention blocked access to storage for 'x'"], true],
    [[new TypeError("Cannot read properties of undefined (reading 'plugins')")], true],
    [
      [
        '[Violation]',
        'Permissions policy violation: compute-pressure is not allowed in this document.',
      ],
      true,
    ],
    [
      [
        "Failed to execute 'postMessage' on 'DOMWindow': The target origin provided ('x') does not match",
      ],
      true,
    ],
    [['Error obteniendo sesión:', { message: 'fetch failed' }], false],
    [[new TypeError("Cannot read properties of undefined (reading 'title')")], false],
  ])('%j is noise: %s', (args, noise) => {
    expect(isConsoleNoise(consoleText(args))).toBe(noise);
  });

  it('writes errors as name and message and other values as JSON', () => {
    expect(consoleText(['a', new RangeError('b'), { c: 1 }, 2])).toBe('a RangeError: b {"c":1} 2');
  });
});
