// Injected at document end into both windows. Waits for the sign-in form, then for the frame
// that shows it: a callback in the animation frame after the one the form first appeared in
// runs only once that frame was drawn. Reports the wall-clock times of the navigation's start
// and of that frame, and which bundle the page ran, so the bench can check both windows showed
// the same build.
(() => {
  const channel = window.webkit && window.webkit.messageHandlers.nerithSelfTest;
  if (!channel || location.protocol !== 'nerith:') return;
  const selector = '[data-testid="sign-in-book"] form';
  const report = () =>
    requestAnimationFrame(() =>
      requestAnimationFrame(() => {
        const painted = Date.now();
        const bundle = document.querySelector('script[type="module"]');
        // Milestones after the navigation start: the document received, and its scripts run
        // (module scripts run before DOMContentLoaded ends).
        const [navigation] = performance.getEntriesByType('navigation');
        channel.postMessage({
          pass: true,
          detail: JSON.stringify({
            navigationStart: performance.timeOrigin,
            documentMs: navigation ? navigation.responseEnd : null,
            scriptsMs: navigation ? navigation.domContentLoadedEventEnd : null,
            painted,
            bundle: bundle ? bundle.getAttribute('src') : null,
          }),
        });
      }),
    );
  if (document.querySelector(selector)) {
    report();
    return;
  }
  const observer = new MutationObserver(() => {
    if (!document.querySelector(selector)) return;
    observer.disconnect();
    report();
  });
  observer.observe(document.documentElement, { childList: true, subtree: true });
})();
