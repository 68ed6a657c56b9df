/**
 * Handing things to the operating system: opening addresses and saving files.
 * Inside the host these are host operations; in a browser they fall back to a
 * new tab, a mail navigation or a download.
 */
import { invokeHost, isInsideHost, type DialogFilter } from './bridge';

/** The browser operations the fallbacks use, replaceable so they can be tested. */
export interface BrowserEnvironment {
  openTab(url: string): void;
  navigate(url: string): void;
  download(blob: Blob, fileName: string): void;
}

const realBrowser: BrowserEnvironment = {
  openTab: (url) => {
    window.open(url, '_blank', 'noopener,noreferrer');
  },
  navigate: (url) => {
    window.location.href = url;
  },
  download: (blob, fileName) => {
    const url = URL.createObjectURL(blob);
    const link = document.createElement('a');
    link.href = url;
    link.download = fileName;
    link.rel = 'noopener';
    link.style.display = 'none';
    document.body.appendChild(link);
    link.click();
    link.remove();
    // Revoked on the next turn: the click has started the download by then.
    setTimeout(() => URL.revokeObjectURL(url), 0);
  },
};

let browser: BrowserEnvironment = realBrowser;

/** Swaps the browser operations; returns a function restoring the old ones. */
export function setBrowserEnvironment(next: BrowserEnvironment): () => void {
  const previous = browser;
  browser = next;
  return () => {
    browser = previous;
  };
}

/** Opens an https or mailto address with the system's handler (or the browser). */
export async function openWithSystem(url: string): Promise<void> {
  if (isInsideHost()) {
    await invokeHost('shell:open', { path: url });
    return;
  }
  if (/^mailto:/i.test(url)) {
    browser.navigate(url);
  } else {
    browser.openTab(url);
  }
}

export interface SaveFileOptions {
  /** The file name offered to the writer. */
  suggestedName: string;
  filters?: DialogFilter[];
  contents: Uint8Array;
  /** Content type of the browser download. */
  mimeType?: string;
}

/** How a save ended: written where the writer chose, cancelled, or handed to the browser. */
export type SaveFileOutcome = 'saved' | 'cancelled' | 'downloaded';

/** Base64 in slices, so a large export never builds one giant argument list. */
export function bytesToBase64(bytes: Uint8Array): string {
  let binary = '';
  const slice = 0x8000;
  for (let i = 0; i < bytes.length; i += slice) {
    binary += String.fromCharCode(...bytes.subarray(i, i + slice));
  }
  return btoa(binary);
}

/** Hands a file to the page's browser as a download. */
export function downloadFile(contents: Uint8Array, fileName: string, mimeType?: string): void {
  browser.download(
    new Blob([contents as BlobPart], { type: mimeType ?? 'application/octet-stream' }),
    fileName,
  );
}

/**
 * Asks where to save and writes the whole file there. Host failures reject
 * with the host's text; nothing is written when the writer cancels.
 */
export async function saveFile(options: SaveFileOptions): Promise<SaveFileOutcome> {
  if (!isInsideHost()) {
    downloadFile(options.contents, options.suggestedName, options.mimeType);
    return 'downloaded';
  }
  const path = await invokeHost('dialog:save', {
    defaultPath: options.suggestedName,
    ...(options.filters ? { filters: options.filters } : {}),
  });
  if (path === null) return 'cancelled';
  await invokeHost('fs:write_file', {
    path,
    contents: { base64: bytesToBase64(options.contents) },
  });
  return 'saved';
}

/**
 * Saves where the writer chooses; when the host's dialog or write fails, the
 * file is handed to the browser as a download instead, so the writer still
 * gets it. Only a failing download rejects.
 */
export async function saveFileOrDownload(options: SaveFileOptions): Promise<SaveFileOutcome> {
  try {
    return await saveFile(options);
  } catch (error) {
    console.warn('[files] no se pudo guardar con el diálogo; se descarga:', error);
    downloadFile(options.contents, options.suggestedName, options.mimeType);
    return 'downloaded';
  }
}
