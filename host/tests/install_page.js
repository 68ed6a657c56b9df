// Runs inside the installed app's window (self-test hook). Checks the interface came up on the
// cloud the app started for itself, signs a writer up and in through it, waits for the test to
// kill that cloud, and saves a chapter once it is back. The verdict ends the run.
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

    // Tell the test we are signed in (a file in the app's own folder), then watch the cloud go
    // away and come back at the same address.
    await window.__NERITH_HOST__.invoke('fs:write_file', { path: '@MARKER@', contents: [49] });
    await until('the cloud to go away', async () => !(await alive(cloud.url)), 1800);
    await until('the cloud to come back', () => alive(cloud.url), 1800);

    const auth = { ...headers, Authorization: 'Bearer ' + session.access_token, Prefer: 'return=representation' };
    const project = await fetch(cloud.url + '/rest/v1/projects', {
      method: 'POST', headers: auth, body: JSON.stringify({ title: 'After the crash' }),
    });
    if (!project.ok) return report(false, 'project after restart: ' + project.status + ' ' + (await project.text()));
    const [{ id }] = await project.json();
    const words = '<p>The words typed before the cloud fell over.</p>';
    const chapter = await fetch(cloud.url + '/rest/v1/chapters', {
      method: 'POST', headers: auth, body: JSON.stringify({ project_id: id, title: 'One', content: words }),
    });
    if (!chapter.ok) return report(false, 'chapter after restart: ' + chapter.status + ' ' + (await chapter.text()));
    const back = await (
      await fetch(cloud.url + '/rest/v1/chapters?select=content&project_id=eq.' + id, { headers: auth })
    ).json();
    report(back.length === 1 && back[0].content === words, 'chapter read back: ' + JSON.stringify(back));
  } catch (e) {
    report(false, String(e && e.stack ? e.stack : e));
  }
})();
