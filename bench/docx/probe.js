// Installed in the page before any of its scripts (kept as plain browser
// script, so nothing the TypeScript runner adds to functions reaches the
// page). Records the click on the export button, the moment the finished
// file is handed to the browser as a blob, the import's file choice, and
// while watching, every long task and the longest gap between frames.
/* global window, document, URL, Blob, performance, PerformanceObserver, requestAnimationFrame */
(() => {
  const DOCX = 'application/vnd.openxmlformats-officedocument.wordprocessingml.document';
  const probe = {
    clickAt: null,
    bytesAt: null,
    changeAt: null,
    listedAt: null,
    longTasks: [],
    longestGap: 0,
    watching: false,
  };
  window.__probe = probe;
  document.addEventListener(
    'click',
    (event) => {
      const button = event.target && event.target.closest && event.target.closest('button');
      if (button && /Export now/.test(button.textContent || '')) probe.clickAt = event.timeStamp;
    },
    true,
  );
  document.addEventListener(
    'change',
    (event) => {
      const input = event.target;
      if (input && input.getAttribute && input.getAttribute('data-testid') === 'import-docx-file') {
        probe.changeAt = event.timeStamp;
      }
    },
    true,
  );
  const createObjectURL = URL.createObjectURL.bind(URL);
  URL.createObjectURL = (object) => {
    if (object instanceof Blob && object.type === DOCX) probe.bytesAt = performance.now();
    return createObjectURL(object);
  };
  new PerformanceObserver((list) => {
    if (!probe.watching) return;
    for (const entry of list.getEntries()) probe.longTasks.push(entry.duration);
  }).observe({ type: 'longtask', buffered: false });
  let last = performance.now();
  const frame = (now) => {
    if (probe.watching) probe.longestGap = Math.max(probe.longestGap, now - last);
    last = now;
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
})();
