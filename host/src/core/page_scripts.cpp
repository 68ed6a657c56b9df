/*
 * Builds the script through which the page calls the host, and the random token that marks those
 * calls. The token is spliced into the script text, stays in its closure and travels with each
 * message that invoke posts. A reply comes back as JSON text and settles the promise of its call.
 * In the other direction, __emit passes events to the listeners and __prepareToClose asks the
 * page's closing handler for an outcome.
 */
#include "page_scripts.hpp"

#include <sodium.h>

namespace nerith::host {

// Sixteen random bytes give 128 bits, written as 32 hex digits.
std::string make_bridge_token() {
  unsigned char raw[16];
  randombytes_buf(raw, sizeof raw);
  // Two digits a byte and the closing zero: 16 * 2 + 1 = 33. sodium_bin2hex aborts the process if
  // the buffer is too small for them.
  char hex[sizeof raw * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
  return hex;
}

// The script does nothing in a subframe, on a second run in the same page, or without the message
// channel. Its emit loops over a copy of the listener set, so a callback may unsubscribe during an
// event, and one that throws does not stop the rest. With no closing handler the outcome is the
// text "null"; a handler that throws yields an object with an `error` text. A plain left click on
// a web link without a "_blank" target is left to the web view.
std::string bridge_script(std::string_view token) {
  // Arguments travel as JSON text, so the host measures a call's size before parsing it and the
  // page gets the same value types back that it sent. Host events reach both the listeners
  // registered here and a DOM CustomEvent "nerith-host:<event>" on window.
  static constexpr std::string_view k_script = R"JS((() => {
  'use strict';
  if (window.top !== window || window.__NERITH_HOST__) return;
  const token = '@TOKEN@';
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.nerithHost;
  if (!channel) return;
  const textOf = (e) => (e instanceof Error ? e.message : String(e));
  const listeners = new Map();

  function invoke(cmd, args) {
    if (typeof cmd !== 'string' || cmd === '') {
      return Promise.reject(new Error('command name must be text'));
    }
    let text = '';
    if (args !== undefined && args !== null) {
      try {
        text = JSON.stringify(args);
      } catch (e) {
        return Promise.reject(new Error('arguments of ' + cmd + ' cannot be sent: ' + textOf(e)));
      }
    }
    return channel.postMessage({ cmd, args: text, token }).then(
      (reply) => (typeof reply === 'string' && reply !== '' ? JSON.parse(reply) : undefined),
      (e) => {
        throw new Error(textOf(e));
      },
    );
  }

  function listen(event, callback) {
    if (typeof callback !== 'function') throw new TypeError('listener must be a function');
    let set = listeners.get(event);
    if (!set) listeners.set(event, (set = new Set()));
    set.add(callback);
    return () => set.delete(callback);
  }

  function emit(event, payload) {
    for (const callback of Array.from(listeners.get(event) || [])) {
      try {
        callback(payload);
      } catch (e) {
        console.error('[host] error en un oyente de ' + event + ':', e);
      }
    }
    window.dispatchEvent(new CustomEvent('nerith-host:' + event, { detail: payload }));
  }

  // The page's answer to "the window is closing": one handler, which the host awaits (within
  // its own bound) before it tears the page down and stops the cloud.
  let closingHandler = null;
  function onBeforeClose(handler) {
    if (typeof handler !== 'function') throw new TypeError('close handler must be a function');
    closingHandler = handler;
    return () => {
      if (closingHandler === handler) closingHandler = null;
    };
  }
  function prepareToClose(timeoutMs) {
    const handler = closingHandler;
    if (!handler) return Promise.resolve('null');
    return Promise.resolve()
      .then(() => handler(timeoutMs))
      .then(
        (outcome) => JSON.stringify(outcome === undefined ? null : outcome),
        (e) => JSON.stringify({ error: textOf(e) }),
      );
  }

  Object.defineProperty(window, '__NERITH_HOST__', {
    value: Object.freeze({ invoke, listen, onBeforeClose, __emit: emit, __prepareToClose: prepareToClose }),
    enumerable: false,
    configurable: false,
    writable: false,
  });

  // Runs after the page's own handlers (bubbling, on document): a link the interface already
  // handled itself is left alone.
  const external = /^(https?:\/\/|mailto:|tel:)/i;
  const onLinkClick = (ev) => {
    if (ev.defaultPrevented || (ev.type === 'click' && ev.button !== 0) || (ev.type === 'auxclick' && ev.button !== 1)) return;
    const anchor = ev.target instanceof Element ? ev.target.closest('a[href]') : null;
    if (!anchor) return;
    const url = anchor.href;
    if (!external.test(url)) return;
    const wantsNewWindow = anchor.target === '_blank' || ev.ctrlKey || ev.shiftKey || ev.metaKey || ev.type === 'auxclick';
    if (!wantsNewWindow) return;
    ev.preventDefault();
    invoke('opener:open_url', { url }).catch((e) => console.warn('[host] no se pudo abrir el enlace:', textOf(e)));
  };
  document.addEventListener('click', onLinkClick);
  document.addEventListener('auxclick', onLinkClick);
})();
)JS";
  std::string script(k_script);
  const auto at = script.find("@TOKEN@");
  // The 7 is the length of "@TOKEN@" and must change with it. Were the marker missing from the
  // script, find would return npos and replace would throw std::out_of_range.
  script.replace(at, 7, token);  // hex only: nothing to escape
  return script;
}

}  // namespace nerith::host
