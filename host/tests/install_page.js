// Runs inside the installed app's window (self-test hook). Checks the interface came up on the
// cloud the app started for itself, signs a writer up and in through it, opens a book, waits
// for the test to kill that cloud, types into the chapter while it is gone, and finds the words
// in the cloud once it is back. The verdict ends the run.
const report = (pass, detail) =>
  window.webkit.messageHandlers.nerithSelfTest.postMessage({ pass, detail });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// Caps against a hang only; the host's own self-test timeout is the last word.
async function until(what, test, tries = 1200) {
  for (let i = 0; i < tries; i++) {
    const v = await test();
    if (v) return v;
    await sleep(100);
  }
  throw new Error('gave up waiting for ' + what);
}
function fill(input, value) {
  // React watches the value through its own setter; assigning directly would be ignored.
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, value);
  input.dispatchEvent(new Event('input', { bubbles: true }));
}
async function alive(url) {
  try {
    return (await fetch(url + '/auth/v1/health')).ok;
  } catch {
    return false;
  }
}

(async () => {
  // The host's own screens are not the interface: the starting screen is left alone, the
  // failure screen is a failure worth reading.
  if (location.protocol !== 'nerith:') {
    const failure = document.getElementById('failure');
    if (failure) report(false, failure.textContent + ': ' + document.getElementById('detail').textContent);
    return;
  }
  try {
    // The host loads the interface only once its cloud is up.
    const cloud = window.__NERITH_LOCAL_CLOUD__;
    if (!cloud || !/^http:\/\/127\.0\.0\.1:\d+$/.test(cloud.url) || !cloud.anonKey)
      return report(false, 'no local cloud announced: ' + JSON.stringify(cloud));
    await until('the sign-in screen', () => document.querySelector('[data-testid="sign-in-book"]'));

    const tag = Math.random().toString(36).slice(2, 10);
    const writer = { email: 'w_' + tag + '@example.test', password: 'pw-' + tag + '-long', username: 'w_' + tag };
    const headers = { apikey: cloud.anonKey, 'Content-Type': 'application/json' };
    const signup = await fetch(cloud.url + '/auth/v1/signup', {
      method: 'POST',
      headers,
      body: JSON.stringify({ email: writer.email, password: writer.password, data: { username: writer.username } }),
    });
    if (!signup.ok) return report(false, 'sign-up: ' + signup.status + ' ' + (await signup.text()));

    // Signed in through the interface itself, as a writer would.
    const identifier = await until('the identifier field', () => document.querySelector('input[name="identifier"]'));
    fill(identifier, writer.email);
    fill(document.querySelector('input[name="password"]'), writer.password);
    document.querySelector('form.auth-form').requestSubmit();
    await until('the signed-in shell', () => document.querySelector('.app-authenticated-shell'));
    const session = await (
      await fetch(cloud.url + '/auth/v1/token?grant_type=password', {
        method: 'POST',
        headers,
        body: JSON.stringify({ email: writer.email, password: writer.password }),
      })
    ).json();
    if (!session.access_token) return report(false, 'no session: ' + JSON.stringify(session));

    // A book to write in, opened in the interface the way a writer opens it.
    const auth = { ...headers, Authorization: 'Bearer ' + session.access_token, Prefer: 'return=representation' };
    const project = await fetch(cloud.url + '/rest/v1/projects', {
      method: 'POST', headers: auth, body: JSON.stringify({ title: 'Written through a crash' }),
    });
    if (!project.ok) return report(false, 'project: ' + project.status + ' ' + (await project.text()));
    const [{ id }] = await project.json();
    history.pushState({}, '', '/project/' + id);
    window.dispatchEvent(new PopStateEvent('popstate'));
    await until('the writing canvas', () => document.querySelector('[data-testid="writing-canvas"][data-editable="true"]'));
    const editor = await until('the editor', () => document.querySelector('.manuscript-text [contenteditable="true"], .manuscript-text[contenteditable="true"]'));
    const chapters = async () => {
      const r = await fetch(cloud.url + '/rest/v1/chapters?select=content&project_id=eq.' + id, { headers: auth });
      return r.ok ? r.json() : null;
    };
    await until('the first chapter', async () => ((await chapters()) || []).length === 1);

    // Tell the test we are ready (a file in the app's own folder) and wait for the cloud to go.
    await window.__NERITH_HOST__.invoke('fs:write_file', { path: '@MARKER@', contents: [49] });
    await until('the cloud to go away', async () => !(await alive(cloud.url)), 1800);

    // Typed while nobody answers: the save fails, and the interface keeps the words and retries.
    const words = 'Words typed while the cloud was down';
    editor.focus();
    const range = document.createRange();
    range.selectNodeContents(editor);
    range.collapse(false);
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    document.execCommand('insertText', false, ' ' + words);
    if (!editor.textContent.includes(words)) return report(false, 'the editor did not take the words');

    await until('the cloud to come back', () => alive(cloud.url), 1800);
    const saved = await until(
      'the words in the cloud',
      async () => ((await chapters()) || []).find((c) => c.content.includes(words)),
      1800,
    ).catch(() => null);
    // The writer is still in the book: the outage cost neither the session nor the page.
    const stillIn = Boolean(document.querySelector('.app-authenticated-shell')) &&
      location.pathname === '/project/' + id;
    report(Boolean(saved) && stillIn, 'chapter in the cloud: ' + JSON.stringify(saved || (await chapters())) +
      ' | at ' + location.pathname + ', signed in: ' + stillIn);
  } catch (e) {
    report(false, String(e && e.stack ? e.stack : e));
  }
})();
