import { describe, expect, it } from 'vitest';
import { previewHtml } from './preview';

const LINK_ATTRS = 'target="_blank" rel="noopener noreferrer nofollow"';

describe('previewHtml', () => {
  it.each([
    [
      'keeps the chapter model',
      '<h1>T</h1><p><strong>a</strong> <em>b</em> <s>c</s> <u>d</u> <code>e</code></p><hr><ul><li><p>f</p></li></ul>',
      '<h1>T</h1><p><strong>a</strong> <em>b</em> <s>c</s> <u>d</u> <code>e</code></p><hr><ul><li><p>f</p></li></ul>',
    ],
    ['drops scripts', '<p>a</p><script>alert(1)</script>', '<p>a</p>'],
    ['drops event attributes', '<p onclick="alert(1)">a</p>', '<p>a</p>'],
    [
      'drops script addresses, keeping the text',
      '<p><a href="javascript:alert(1)">x</a></p>',
      '<p>x</p>',
    ],
    [
      'drops foreign elements but keeps their text',
      '<p><img src="x" onerror="alert(1)">t<iframe></iframe></p>',
      '<p>t</p>',
    ],
    [
      'drops styles and classes the schema does not write',
      '<p style="position:fixed;inset:0;background:url(https://x/y.png)" class="modal-backdrop">a</p>',
      '<p>a</p>',
    ],
    [
      'keeps alignment on paragraphs and headings only, in the stored form',
      '<h2 style="text-align:center;color:red">h</h2><p style="text-align: justify">p</p><blockquote style="text-align:right"><p>q</p></blockquote>',
      '<h2 style="text-align: center;">h</h2><p style="text-align: justify; white-space: normal;">p</p><blockquote><p>q</p></blockquote>',
    ],
    [
      'ignores alignments the editor does not offer',
      '<p style="text-align: start">a</p>',
      '<p>a</p>',
    ],
    [
      'writes the drop cap with its own marker and class only',
      '<p><span data-drop-cap="x" class="modal-backdrop" style="font-size:40em;position:fixed">O</span>nce</p>',
      '<p><span data-drop-cap="" class="manuscript-drop-cap">O</span>nce</p>',
    ],
    [
      'keeps a safe link address and writes the editor’s own target and rel',
      '<p><a href="https://example.org/a" target="_self" rel="opener" class="modal-backdrop" style="position:fixed">l</a></p>',
      `<p><a ${LINK_ATTRS} href="https://example.org/a">l</a></p>`,
    ],
    [
      'drops a data address',
      '<p><a href="data:text/html,<script>alert(1)</script>">d</a></p>',
      '<p>d</p>',
    ],
    [
      'drops spans that are not a drop cap',
      '<p><span style="color:red" class="x">a</span></p>',
      '<p>a</p>',
    ],
    [
      'unwraps the pages of the old layout',
      '<div data-type="page"><h1>T</h1><p>a</p></div>',
      '<h1>T</h1><p>a</p>',
    ],
  ])('%s', (_, input, expected) => {
    expect(previewHtml(input)).toBe(expected);
  });

  it('leaves nothing that could run or restyle the page, whatever the input', () => {
    const hostile = [
      '<p style="background:url(javascript:alert(1))" onmouseover="x()">a</p>',
      '<svg><a xlink:href="javascript:alert(1)"><text>x</text></a></svg>',
      '<form action="javascript:alert(1)"><button>b</button></form>',
      '<p><a href=" java\nscript:alert(1)">x</a></p>',
      '<style>body{display:none}</style><p>a</p>',
      '<h1 class="x" id="root" style="position:absolute">t</h1>',
    ].join('');
    const holder = document.createElement('div');
    holder.innerHTML = previewHtml(hostile);
    const attributes = [...holder.querySelectorAll('*')].flatMap((el) =>
      [...el.attributes].map((a) => `${el.tagName.toLowerCase()} ${a.name}=${a.value}`),
    );
    expect(attributes).toEqual([]);
    expect(holder.querySelector('script, style, svg, form, button')).toBeNull();
    expect(holder.textContent).toContain('a');
  });
});
