import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { HostBridge } from './bridge';
import {
  bytesToBase64,
  openWithSystem,
  saveFile,
  saveFileOrDownload,
  setBrowserEnvironment,
} from './system';

const browser = { openTab: vi.fn(), navigate: vi.fn(), download: vi.fn() };
let restore: () => void;

beforeEach(() => {
  vi.clearAllMocks();
  restore = setBrowserEnvironment(browser);
});
afterEach(() => {
  restore();
  delete window.__NERITH_HOST__;
});

/** A host that answers from a table and records what it was asked. */
function fakeHost(answers: Record<string, unknown>) {
  const calls: [string, unknown][] = [];
  const bridge: HostBridge = {
    invoke: async (cmd, args) => {
      calls.push([cmd, args]);
      return answers[cmd];
    },
    listen: () => () => undefined,
  };
  window.__NERITH_HOST__ = bridge;
  return calls;
}

describe('openWithSystem', () => {
  it.each([
    ['https://nerith.example/u/ana', 'openTab'],
    ['mailto:hola@nerith.example', 'navigate'],
    ['MAILTO:HOLA@nerith.example', 'navigate'],
  ] as const)('in a browser sends %s to %s', async (url, how) => {
    await openWithSystem(url);
    expect(browser[how]).toHaveBeenCalledWith(url);
    expect(browser.openTab.mock.calls.length + browser.navigate.mock.calls.length).toBe(1);
  });

  it('in the host asks the shell and leaves the page alone', async () => {
    const calls = fakeHost({});
    await openWithSystem('mailto:hola@nerith.example');
    expect(calls).toEqual([['shell:open', { path: 'mailto:hola@nerith.example' }]]);
    expect(browser.navigate).not.toHaveBeenCalled();
  });
});

describe('saveFile', () => {
  const contents = new Uint8Array([80, 75, 3, 4, 0, 255]);

  it('in the host writes the whole file where the writer chose', async () => {
    const calls = fakeHost({ 'dialog:save': '/home/ana/Libro.docx' });
    const filters = [{ name: 'Word', extensions: ['docx'] }];
    await expect(saveFile({ suggestedName: 'Libro.docx', filters, contents })).resolves.toBe(
      'saved',
    );
    expect(calls).toEqual([
      ['dialog:save', { defaultPath: 'Libro.docx', filters }],
      ['fs:write_file', { path: '/home/ana/Libro.docx', contents: { base64: 'UEsDBAD/' } }],
    ]);
  });

  it('in the host writes nothing when the writer cancels', async () => {
    const calls = fakeHost({ 'dialog:save': null });
    await expect(saveFile({ suggestedName: 'a.csv', contents })).resolves.toBe('cancelled');
    expect(calls.map(([cmd]) => cmd)).toEqual(['dialog:save']);
  });

  it('in a browser downloads the content under the suggested name', async () => {
    await expect(
      saveFile({ suggestedName: 'stats.csv', contents, mimeType: 'text/csv' }),
    ).resolves.toBe('downloaded');
    const [blob, name] = browser.download.mock.calls[0] as [Blob, string];
    expect(name).toBe('stats.csv');
    expect(blob.type).toBe('text/csv');
    expect(new Uint8Array(await blob.arrayBuffer())).toEqual(contents);
  });
});

describe('saveFileOrDownload', () => {
  const contents = new Uint8Array([1, 2, 3]);

  it('hands the file to the browser when the host cannot write it', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const bridge: HostBridge = {
      invoke: async (cmd) => {
        if (cmd === 'dialog:save') return '/read-only/Libro.docx';
        throw new Error('permission denied');
      },
      listen: () => () => undefined,
    };
    window.__NERITH_HOST__ = bridge;
    await expect(
      saveFileOrDownload({ suggestedName: 'Libro.docx', contents, mimeType: 'application/x' }),
    ).resolves.toBe('downloaded');
    const [blob, name] = browser.download.mock.calls[0] as [Blob, string];
    expect(name).toBe('Libro.docx');
    expect(new Uint8Array(await blob.arrayBuffer())).toEqual(contents);
  });

  it('a writer who cancels gets no download', async () => {
    fakeHost({ 'dialog:save': null });
    await expect(saveFileOrDownload({ suggestedName: 'a.json', contents })).resolves.toBe(
      'cancelled',
    );
    expect(browser.download).not.toHaveBeenCalled();
  });
});

describe('bytesToBase64', () => {
  it('matches the standard encoding across slice boundaries', () => {
    const big = new Uint8Array(0x8000 * 2 + 5).map((_, i) => (i * 7) & 0xff);
    expect(bytesToBase64(big)).toBe(Buffer.from(big).toString('base64'));
    expect(bytesToBase64(new Uint8Array())).toBe('');
  });
});
