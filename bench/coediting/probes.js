// Installed in both writers' pages before any of their scripts (kept as plain
// browser script, so nothing the TypeScript runner adds to functions reaches
// the page). Every time is the page's time origin plus its page time, so the
// two writers' pages, separate Chromium processes on one machine, stamp on
// one clock.
//  - watch: in the reading writer's page, when each character of the typed
//    text shows in the chapter's last paragraph;
//  - keys: in the typing writer's page, the time of each key event;
//  - connect, row, cast: a bare realtime socket of the page's own, and the
//    yardsticks sent through it: a row inserted through the REST endpoint
//    and heard as a row change, and a plain broadcast.
/* global window, document, performance, WebSocket, fetch, NodeFilter, MutationObserver */
(() => {
  const now = () => performance.timeOrigin + performance.now();

  /** The text a block shows, without the labels of other writers' carets drawn inside it. */
  const shownText = (block) => {
    let text = '';
    const walker = document.createTreeWalker(block, NodeFilter.SHOW_TEXT, {
      acceptNode: (node) =>
        node.parentElement && node.parentElement.closest('.coediting-caret')
          ? NodeFilter.FILTER_REJECT
          : NodeFilter.FILTER_ACCEPT,
    });
    for (let node = walker.nextNode(); node; node = walker.nextNode()) text += node.data;
    return text;
  };

  const bench = {
    arrivals: [],
    mismatches: [],
    keys: [],
    sent: { row: [], cast: [] },
    answered: { row: [] },
    received: { row: [], cast: [] },
    socket: null,
    setup: null,
  };
  window.bench = bench;

  bench.watch = (opening, typed) => {
    const editor = document.querySelector('.manuscript-text');
    if (!editor) throw new Error('no chapter editor in the page');
    new MutationObserver(() => {
      const at = now();
      const blocks = editor.querySelectorAll(':scope > p');
      const last = blocks[blocks.length - 1];
      if (!last) return;
      const text = shownText(last);
      if (!text.startsWith(opening)) return;
      const shown = text.slice(opening.length);
      if (typed.slice(0, shown.length) !== shown) {
        bench.mismatches.push(shown.slice(-40));
        return;
      }
      while (bench.arrivals.length < shown.length) bench.arrivals.push(at);
    }).observe(editor, { childList: true, subtree: true, characterData: true });
  };

  bench.recordKeys = () => {
    document.addEventListener(
      'keydown',
      (event) => {
        if (event.key.length === 1) bench.keys.push(performance.timeOrigin + event.timeStamp);
      },
      true,
    );
  };

  let ref = 0;
  const send = (topic, event, payload) => {
    ref += 1;
    bench.socket.send(JSON.stringify({ topic, event, payload, ref: String(ref), join_ref: '1' }));
  };

  bench.connect = (setup) =>
    new Promise((resolve, reject) => {
      bench.setup = setup;
      const socket = new WebSocket(setup.socket);
      bench.socket = socket;
      const joined = new Set();
      socket.onerror = () => reject(new Error('the bench socket failed'));
      socket.onmessage = (message) => {
        const frame = JSON.parse(message.data);
        const at = now();
        if (frame.event === 'phx_reply' && frame.payload.status !== 'ok') {
          reject(new Error(`join refused: ${JSON.stringify(frame.payload)}`));
        }
        if (frame.event === 'phx_reply' && frame.topic === 'realtime:bench-cast') {
          joined.add('cast');
        }
        if (frame.event === 'system' && frame.topic === 'realtime:bench-rows') {
          if (frame.payload.status !== 'ok') reject(new Error(frame.payload.message));
          joined.add('rows');
        }
        if (joined.size === 2) resolve();
        if (frame.event === 'postgres_changes') {
          const record = frame.payload.data && frame.payload.data.record;
          if (record) bench.received.row[Number(record.data)] = at;
        }
        if (frame.event === 'broadcast' && frame.payload.event === 'ping') {
          bench.received.cast[Number(frame.payload.payload.key)] = at;
        }
      };
      socket.onopen = () => {
        send('realtime:bench-rows', 'phx_join', {
          access_token: setup.token,
          config: {
            broadcast: { ack: false, self: false },
            presence: { key: '', enabled: false },
            postgres_changes: [
              {
                event: 'INSERT',
                schema: 'public',
                table: setup.table,
                filter: `project_id=eq.${setup.projectId}`,
              },
            ],
            private: false,
          },
        });
        send('realtime:bench-cast', 'phx_join', {
          access_token: setup.token,
          config: {
            broadcast: { ack: false, self: false },
            presence: { key: '', enabled: false },
            postgres_changes: [],
            private: false,
          },
        });
        // The cloud closes a socket that stays silent too long.
        window.setInterval(() => send('phoenix', 'heartbeat', {}), 20000);
      };
    });

  /** A row as the application appends a change: through REST, with its id asked back. */
  bench.row = (key) => {
    const setup = bench.setup;
    bench.sent.row[key] = now();
    void fetch(`${setup.rest}?select=id`, {
      method: 'POST',
      headers: {
        apikey: setup.anonKey,
        authorization: `Bearer ${setup.token}`,
        'content-type': 'application/json',
        accept: 'application/vnd.pgrst.object+json',
        prefer: 'return=representation',
      },
      body: JSON.stringify({ project_id: setup.projectId, data: String(key) }),
    }).then((answer) => {
      if (answer.ok) bench.answered.row[key] = now();
    });
  };

  bench.cast = (key) => {
    bench.sent.cast[key] = now();
    send('realtime:bench-cast', 'broadcast', {
      type: 'broadcast',
      event: 'ping',
      payload: { key },
    });
  };
})();
