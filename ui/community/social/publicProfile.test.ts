import { describe, expect, it } from 'vitest';
import { publicProfileUrl } from './publicProfile';

describe('public profile address', () => {
  it.each([
    ['https://nerith.example', 'Ana', 'https://nerith.example/@ana'],
    [
      'https://nerith.example/',
      '  Ana   María\tLópez ',
      'https://nerith.example/@ana%20mar%C3%ADa%20l%C3%B3pez',
    ],
    ['https://nerith.example', 'a/b?c#d', 'https://nerith.example/@a%2Fb%3Fc%23d'],
    ['https://nerith.example', '', 'https://nerith.example'],
    ['https://nerith.example', null, 'https://nerith.example'],
  ])('%s with %j is %s', (base, name, url) => {
    expect(publicProfileUrl(base, name)).toBe(url);
  });
});
