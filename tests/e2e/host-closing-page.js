/* global location, setTimeout, window, TextEncoder, document, HTMLInputElement, Event, history, PopStateEvent, getSelection -- this file runs inside the page of the desktop window */
// Runs inside the desktop window on every load (the host's self-test hook) and never gives a
// verdict: it signs the writer in if needed, opens the book's chapter with the caret at the end
// of its text, and then tells the test, through a file in the app's folder, that keys may come.
(async () => {
  if (location.protocol !== 'nerith:') return;
  const writer = JSON.parse('@WRITER@');
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  async function until(what, test) {
    for (let i = 0; i < 600; i++) {
      const v = await test();
      if (v) return v;
      await sleep(100);
    }
    throw new Error('gave up waiting for ' + what);
  }
  const tell = (text) =>
    window.__NERITH_HOST__.invoke('fs:write_file', {
      path: writer.marker,
      contents: Array.from(new TextEncoder().encode(text)),
    });
  try {
    const where = await until('the sign-in screen or the signed-in shell', () =>
      document.querySelector('.app-authenticated-shell, [data-testid="sign-in-book"]'),
    );
    if (!where.classList.contains('app-authenticated-shell')) {
      const fill = (input, value) => {
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, value);
        input.dispatchEvent(new Event('input', { bubbles: true }));
      };
      fill(
        await until('the identifier field', () =>
          document.querySelector('input[name="identifier"]'),
        ),
        writer.email,
      );
      fill(document.querySelector('input[name="password"]'), writer.password);
      document.querySelector('form.auth-form').requestSubmit();
      await until('the signed-in shell', () => document.querySelector('.app-authenticated-shell'));
    }
    if (location.pathname !== '/project/' + writer.project) {
      history.pushState({}, '', '/project/' + writer.project);
      window.dispatchEvent(new PopStateEvent('popstate'));
    }
    await until('the writing canvas', () =>
      document.querySelector('[data-testid="writing-canvas"][data-editable="true"]'),
    );
    const editor = await until('the editor', () =>
      document.querySelector(
        '.manuscript-text [contenteditable="true"], .manuscript-text[contenteditable="true"]',
      ),
    );
    // Settled: what an earlier run left behind has been read and merged.
    await sleep(1500);
    editor.focus();
    const range = document.createRange();
    range.selectNodeContents(editor);
    range.collapse(false);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    await tell('ready ' + JSON.stringify(editor.textContent));
  } catch (e) {
    await tell('failed ' + String(e && e.stack ? e.stack : e)).catch(() => undefined);
  }
})();
