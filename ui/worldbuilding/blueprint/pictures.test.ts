import { describe, expect, it } from 'vitest';
import { extensionOf, isOwnBoardPicture, picturePath } from './pictures';

const CLOUD = 'http://127.0.0.1:54321';
const P = '11111111-1111-4111-8111-111111111111';
const own = (bucket: string, path: string) => `${CLOUD}/storage/v1/object/public/${bucket}/${path}`;

describe('which pictures the board may remove', () => {
  it.each([
    ['its own upload', own('blueprint_assets', `blueprint/${P}/n-1.png`), true],
    ['its upload in the first fallback bucket', own('wiki_assets', `blueprint/${P}/n-1.png`), true],
    [
      'with a query and an escaped name',
      own('blueprint_assets', `blueprint/${P}/n%201.png?t=1`),
      true,
    ],
    ['another project’s upload', own('blueprint_assets', 'blueprint/other/n-1.png'), false],
    [
      'a wiki picture of the same project',
      own('wiki_assets', `characters/${P}/c-main-1.png`),
      false,
    ],
    ['a deeper path', own('blueprint_assets', `blueprint/${P}/x/n-1.png`), false],
    ['a cover in another bucket', own('covers', `blueprint/${P}/n-1.png`), false],
    [
      'the same path on another site',
      `https://elsewhere.test/storage/v1/object/public/blueprint_assets/blueprint/${P}/n.png`,
      false,
    ],
    ['a pasted address', 'https://example.test/cat.png', false],
  ])('%s', (_, address, expected) => {
    expect(isOwnBoardPicture(address, P, CLOUD)).toBe(expected);
  });
});

describe('picture paths', () => {
  it.each([
    ['photo.JPG', 'jpg'],
    ['archive.tar.gz', 'gz'],
    ['noextension', 'png'],
    ['weird.p/ng', 'png'],
  ])('%s gives .%s', (name, ext) => {
    expect(extensionOf(name)).toBe(ext);
  });

  it('files an upload under the project’s board folder with the node and the time', () => {
    expect(picturePath(P, 'node-1', 'a.webp', 1700)).toBe(`blueprint/${P}/node-1-1700.webp`);
  });
});
