import { describe, expect, it } from 'vitest';
import { contactChannels, mailAddress, webAddress } from './channels';

describe('contact channel addresses', () => {
  it.each([
    ['help@nerith.example', 'help@nerith.example'],
    ['  help@nerith.example ', 'help@nerith.example'],
    ['', null],
    [undefined, null],
    ['not-an-address', null],
    ['help@nerith.example?cc=everyone@x.example', null],
    ['a@b.example&body=hi', null],
    ['one@x.example,two@y.example', null],
    ['help@localhost', null],
    ['he lp@nerith.example', null],
  ])('mail %j reads as %j', (value, expected) => {
    expect(mailAddress(value)).toBe(expected);
  });

  it.each([
    ['https://instagram.example/nerith', 'https://instagram.example/nerith'],
    ['http://instagram.example/nerith', null],
    ['javascript:alert(1)', null],
    ['instagram.example/nerith', null],
    ['', null],
  ])('web %j reads as %j', (value, expected) => {
    expect(webAddress(value)).toBe(expected);
  });
});

describe('contact channels', () => {
  it('offers every configured channel in its fixed order', () => {
    expect(
      contactChannels({
        socialUrl: 'https://instagram.example/nerith',
        managementEmail: 'hello@nerith.example',
        supportEmail: 'help@nerith.example',
      }),
    ).toEqual([
      {
        kind: 'mail',
        id: 'support',
        address: 'help@nerith.example',
        href: 'mailto:help@nerith.example',
      },
      {
        kind: 'mail',
        id: 'management',
        address: 'hello@nerith.example',
        href: 'mailto:hello@nerith.example',
      },
      { kind: 'web', id: 'instagram', href: 'https://instagram.example/nerith' },
    ]);
  });

  it.each([
    ['nothing configured', {}, []],
    ['only support', { supportEmail: 'help@nerith.example' }, ['support']],
    [
      'a malformed partnerships address and a profile',
      { managementEmail: 'nope', socialUrl: 'https://instagram.example/n' },
      ['instagram'],
    ],
  ])('%s', (_n, settings, ids) => {
    expect(contactChannels(settings).map((c) => c.id)).toEqual(ids);
  });
});
