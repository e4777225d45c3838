// The start-up probe: startup.mjs has the measured window (the program's main
// window or the bare window) run this at document start. It posts
// "<name> <milliseconds since the epoch>" to the "bench" message handler, each
// name once; the window prints what it gets on standard error. A line
// `const probeConfig = {...}` is put in front of it: {pressKeyAtReady}.
(() => {
  'use strict';
  const handler = window.webkit?.messageHandlers?.bench;
  if (!handler) return;
  const config = typeof probeConfig === 'object' ? probeConfig : {};
  const seen = new Set();
  const post = (name, t = performance.now()) => {
    if (seen.has(name)) return;
    seen.add(name);
    handler.postMessage(`${name} ${(performance.timeOrigin + t).toFixed(1)}`);
  };
  // A count rather than a moment: its name starts with "#".
  const count = (name, n) => {
    if (seen.has(name)) return;
    seen.add(name);
    handler.postMessage(`${name} ${n}`);
  };
  // The moment a frame is being made that shows what is in the document now.
  const atFrame = (name) => requestAnimationFrame(() => post(name));

  post('document');
  addEventListener('DOMContentLoaded', () => {
    post('dom-content-loaded');
    atFrame('first-frame');
    watchDocument();
  });
  addEventListener('load', () => post('load'));

  // The page's own user-timing marks, as they are made.
  const mark = performance.mark.bind(performance);
  performance.mark = (name, options) => {
    const entry = mark(name, options);
    // Marks named "qp:…", added while looking for a wait, join the trace.
    if (name.startsWith('qp:')) post(name, entry.startTime);
    if (name === 'quillpost:ready') {
      post('ready', entry.startTime);
      setTimeout(() => post('ready+5s'), 5000);
      // A key press at once: the start screen starts its fade.
      if (config.pressKeyAtReady) {
        setTimeout(() => {
          post('key');
          dispatchEvent(new KeyboardEvent('keydown', { key: 'Shift', bubbles: true }));
        });
      }
    }
    return entry;
  };

  // The bridge's calls to the shell (get_handshake, date_formats, ...).
  const bridge = window.webkit.messageHandlers.quillpost;
  if (bridge) {
    const send = bridge.postMessage.bind(bridge);
    try {
      bridge.postMessage = (message) => {
        const cmd = /"cmd":"([^"]+)"/.exec(String(message))?.[1] ?? '?';
        post(`shell ${cmd}`);
        // The answer is the text {"ok": …} or {"err": …}. A refusal shows
        // too: get_handshake refused ("sidecar-not-ready") costs the page a
        // second before it asks again.
        return send(message).then((answer) => {
          post(/^\{"err"/.test(String(answer)) ? `shell ${cmd} refused` : `shell ${cmd} answered`);
          return answer;
        });
      };
    } catch {
      // a handler that cannot be wrapped is not traced
    }
  }

  // The sidecar connection: opened, welcomed, the first answer of each method.
  const Native = window.WebSocket;
  window.WebSocket = class extends Native {
    constructor(...args) {
      super(...args);
      post('socket');
      this.addEventListener('open', () => post('socket open'));
      const methods = new Map();
      const send = this.send.bind(this);
      this.send = (data) => {
        const text = String(data);
        const m = /"id":(\d+),"method":"([^"]+)"/.exec(text);
        if (m) {
          methods.set(Number(m[1]), m[2]);
          post(`rpc ${m[2]}`);
        } else if (/"type":"hello"/.test(text)) {
          post('hello');
        }
        send(data);
      };
      this.addEventListener('message', (e) => {
        if (typeof e.data !== 'string') return;
        if (e.data.length < 400 && /"type":"welcome"/.test(e.data)) post('welcome');
        // The engine writes keys in order, so a reply's id comes first.
        const id = Number(/^\{"id":(\d+),/.exec(e.data.slice(0, 40))?.[1]);
        if (!methods.has(id)) return;
        post(`rpc ${methods.get(id)} answered`);
        methods.delete(id);
      });
    }
  };

  // A thread row on screen; the rows the list lays out unseen to warm up do not count.
  const shownRow = () =>
    [...document.querySelectorAll('[role="region"] [role="listbox"] [role="option"]')].some(
      (row) => !row.closest('[aria-hidden="true"]'),
    );

  // What the user sees: the start screen, the thread list behind it, the fade
  // and the mailbox once the start screen is gone.
  function watchDocument() {
    let splashShown = false;
    // Frames of the flight: the page's frames while the plane flies, each of
    // which draws the plane anew.
    let flightFrames = 0;
    const countFlightFrames = () => {
      if (document.querySelector('[data-phase]')?.dataset.phase !== 'fly') return;
      flightFrames++;
      requestAnimationFrame(countFlightFrames);
    };
    const check = () => {
      const splash = document.querySelector('[data-phase]');
      if (splash && !splashShown) {
        splashShown = true;
        atFrame('start-screen');
        requestAnimationFrame(countFlightFrames);
      }
      if (splash?.dataset.phase === 'out') post('fade');
      if (splashShown && splash?.dataset.phase !== 'fly') {
        post('flight-end');
        count('#flight frames', flightFrames);
      }
      if (splashShown && !splash && !seen.has('start-screen gone')) {
        seen.add('start-screen gone');
        atFrame('mailbox');
      }
      if (!seen.has('rows') && shownRow()) {
        seen.add('rows');
        atFrame('thread-list');
      }
    };
    new MutationObserver(check).observe(document.body, {
      subtree: true,
      childList: true,
      attributes: true,
      attributeFilter: ['data-phase'],
    });
    check();
  }
})();
