// Chromium driven over the DevTools protocol directly, for benchmarks that
// cannot have Playwright in between: Playwright keeps the Network domain on,
// which copies every WebSocket frame into the protocol channel and, for a
// reply of megabytes, holds up the browser's frames for seconds.
// Needs a WebSocket client (see rerunForWebSocket in common.mjs).
import { spawn } from 'node:child_process';

// Debian's chromium with a DevTools endpoint; `openPage` opens a tab in it.
// `args`: the switches besides the endpoint's and the profile's.
export async function launchDevtoolsChromium({ profile, args }) {
  const proc = spawn('/usr/bin/chromium', [...args, '--remote-debugging-port=0', `--user-data-dir=${profile}`, 'about:blank'], {
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let stderr = '';
  const endpoint = await new Promise((res, rej) => {
    const timer = setTimeout(() => rej(new Error(`chromium gave no DevTools endpoint:\n${stderr}`)), 30_000);
    proc.stderr.on('data', (chunk) => {
      stderr += chunk;
      const m = /DevTools listening on (ws:\/\/\S+)/.exec(stderr);
      if (m) {
        clearTimeout(timer);
        res(m[1]);
      }
    });
    proc.once('exit', () => rej(new Error(`chromium exited:\n${stderr}`)));
  });
  const ws = new WebSocket(endpoint);
  await new Promise((res, rej) => {
    ws.onopen = res;
    ws.onerror = () => rej(new Error('no DevTools connection'));
  });
  let nextId = 1;
  const pending = new Map();
  const eventWaiters = new Map();
  ws.onmessage = (e) => {
    const msg = JSON.parse(String(e.data));
    if (msg.id === undefined && eventWaiters.has(msg.method)) {
      eventWaiters.get(msg.method)(msg.params);
      eventWaiters.delete(msg.method);
      return;
    }
    const waiter = msg.id !== undefined && pending.get(msg.id);
    if (!waiter) return;
    pending.delete(msg.id);
    if (msg.error) waiter.reject(new Error(msg.error.message));
    else waiter.resolve(msg.result);
  };
  const send = (method, params = {}, sessionId) =>
    new Promise((res, rej) => {
      const id = nextId++;
      pending.set(id, { resolve: res, reject: rej });
      ws.send(JSON.stringify({ id, method, params, ...(sessionId ? { sessionId } : {}) }));
    });
  return {
    // A tab in a browser context of its own, so in a renderer of its own.
    async openPage() {
      const { browserContextId } = await send('Target.createBrowserContext', { disposeOnDetach: true });
      const { targetId } = await send('Target.createTarget', { url: 'about:blank', browserContextId });
      const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
      const page = {
        send: (method, params) => send(method, params, sessionId),
        // `fn(arg)` in each document of the tab before its own scripts.
        addInitScript: (fn, arg) =>
          page.send('Page.addScriptToEvaluateOnNewDocument', { source: `(${fn})(${arg === undefined ? '' : JSON.stringify(arg)})` }),
        // The value of `expression`, a promise's once settled.
        async evaluate(expression) {
          const { result, exceptionDetails } = await page.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
          if (exceptionDetails) throw new Error(exceptionDetails.exception?.description ?? exceptionDetails.text);
          return result.value;
        },
        async close() {
          await send('Target.closeTarget', { targetId });
          await send('Target.disposeBrowserContext', { browserContextId });
        },
      };
      return page;
    },
    async startTrace() {
      await send('Tracing.start', {
        transferMode: 'ReturnAsStream',
        traceConfig: {
          includedCategories: [
            'devtools.timeline', 'disabled-by-default-devtools.timeline', 'disabled-by-default-devtools.timeline.frame',
            'toplevel', 'v8.execute', 'blink.user_timing', 'latencyInfo', 'disabled-by-default-v8.cpu_profiler',
          ],
        },
      });
    },
    async endTrace() {
      const complete = new Promise((res) => eventWaiters.set('Tracing.tracingComplete', res));
      await send('Tracing.end');
      const { stream } = await complete;
      const chunks = [];
      for (;;) {
        const { data, eof, base64Encoded } = await send('IO.read', { handle: stream, size: 1 << 20 });
        chunks.push(base64Encoded ? Buffer.from(data, 'base64').toString('utf8') : data);
        if (eof) break;
      }
      await send('IO.close', { handle: stream });
      return chunks.join('');
    },
    async close() {
      ws.close();
      proc.kill('SIGTERM');
      await new Promise((r) => (proc.exitCode !== null ? r() : proc.once('exit', r)));
    },
  };
}
