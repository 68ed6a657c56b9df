/* global location, window, document, NodeFilter, TextEncoder, setTimeout, innerHeight, requestAnimationFrame -- this file runs inside the page of the desktop window */
// Appended to the page script that opens the writer's chapter (host-closing-page.js): answers the
// spelling test's requests for where words sit in the chapter editor. Request n is the file
// measure<n>.json (a list of words) in the app's folder; the answer, boxes<n>.json, gives each
// word's box in page pixels (its last whole-word occurrence: the words typed last).
(async () => {
  if (location.protocol !== 'nerith:') return;
  const dir = JSON.parse('@DIR@');
  const host = window.__NERITH_HOST__;
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const read = (path) =>
    host.invoke('fs:read_text_file', { path }).then(
      (text) => text,
      () => null,
    );
  const boxOf = (root, word) => {
    const pattern = new RegExp('(^|[^\\p{L}])(' + word + ')(?![\\p{L}])', 'gu');
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    let found = null;
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      for (const m of node.textContent.matchAll(pattern)) {
        found = { node, at: m.index + m[1].length };
      }
    }
    if (!found) return null;
    const range = document.createRange();
    range.setStart(found.node, found.at);
    range.setEnd(found.node, found.at + word.length);
    const r = range.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
  };
  for (let n = 1; ; n++) {
    let request = null;
    while (request === null) {
      request = await read(dir + '/measure' + n + '.json');
      if (request === null) await sleep(100);
    }
    const editor = document.querySelector('.manuscript-text');
    // What covers the words (the welcome dialog, the floating panels of a small window) is
    // taken out of the way: the test looks at the editor's own painting.
    for (const word of JSON.parse(request)) {
      for (let tries = 0; editor && tries < 10; tries++) {
        const box = boxOf(editor, word);
        if (!box) break;
        const top = document.elementFromPoint(
          (box.left + box.right) / 2,
          (box.top + box.bottom) / 2,
        );
        if (!top || editor.contains(top)) break;
        let cover = top;
        while (cover.parentElement && !cover.parentElement.contains(editor)) {
          cover = cover.parentElement;
        }
        cover.style.visibility = 'hidden';
      }
    }
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const boxes = {};
    for (const word of JSON.parse(request)) boxes[word] = editor ? boxOf(editor, word) : null;
    await host.invoke('fs:write_file', {
      path: dir + '/boxes' + n + '.json',
      contents: Array.from(new TextEncoder().encode(JSON.stringify({ innerHeight, boxes }))),
    });
  }
})();
