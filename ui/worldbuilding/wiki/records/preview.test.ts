import { describe, expect, it } from 'vitest';
import { plainTextPreview } from './preview';

describe('plainTextPreview', () => {
  it.each([
    ['tags become spaces', '<p>One</p><p>two</p>', 'One two'],
    [
      'style and script go with their contents',
      '<style>p{color:red}</style>Hi<script>x()</script>!',
      'Hi !',
    ],
    ['the four entities, any case', 'a&NBSP;b &amp; &quot;c&quot; &#39;d&#39;', 'a b & "c" \'d\''],
    ['other entities stay', 'x &lt; y', 'x &lt; y'],
    ['an escaped entity decodes once', '&amp;nbsp;', '&nbsp;'],
    ['white space collapses and trims', '  a \n\t b  ', 'a b'],
    ['not a text', 42, ''],
    ['null', null, ''],
  ])('%s', (_name, content, expected) => {
    expect(plainTextPreview(content)).toBe(expected);
  });

  it('cuts a long text at 140, trims the cut and adds three full stops', () => {
    const text = `${'a'.repeat(139)} ${'b'.repeat(20)}`;
    expect(plainTextPreview(text)).toBe(`${'a'.repeat(139)}...`);
    expect(plainTextPreview('c'.repeat(140))).toBe('c'.repeat(140));
  });

  it('takes another limit and ellipsis for the board', () => {
    expect(plainTextPreview('abcdef', 3, '…')).toBe('abc…');
  });
});
