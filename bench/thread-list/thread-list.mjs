#!/usr/bin/env node
// Thread-list figures in Chromium against the stand-in sidecar. Prints;
// asserts nothing.
//
//   first rows: from the arrival of a list reply (the WebSocket message event
//     in the page) to the first frame painted after the rows changed, for the
//     first inbox list of Arrivals (200 threads; the median over several
//     loads of the page, each in a fresh renderer, QP_BENCH_INBOX_LOADS, 5 by
//     default) and for one view of 50,000
//     threads (a search that matches the whole generated store; parsing the
//     reply counts).
//   selection: from a "j" key press (the event's time stamp) to the frame
//     painted after the selected row changed, p50 and p95 over 500 presses
//     down the 50,000-thread list, which scrolls along with the selection;
//     each press follows the paint of the one before. Frames start on the
//     display's clock (every 16.7 ms), so a press waits 0 to 16.7 ms for the
//     next one whatever the page does: also printed are the share of presses
//     painted by the first frame that starts after the key, and the time from
//     the start of the painting frame to its paint.
//   archive: from an "e" key press (archive) to the frame painted after the
//     row vanished and the next thread became selected, p50 and p95 over 200
//     presses (QP_BENCH_ARCHIVES) in the same 50,000-thread list; each press
//     sends the archive before it, whose answer drops that thread from the
//     loaded list, as in use.
//
// "Painted" is taken as the task after the next animation frame that follows
// the change in the page (requestAnimationFrame, then a message-channel task).
//
// Chromium is driven over the DevTools protocol directly rather than through
// Playwright: Playwright keeps the Network domain on, which copies every
// WebSocket frame into the protocol channel and, for the 28 MB list, holds up
// the browser's frames for seconds.
//
// Usage: node bench/thread-list/thread-list.mjs [build dir]
//   (default: $QP_BUILD_DIR, else build). The page is built afresh into a
//   temporary directory; QP_BENCH_NO_MINIFY=1 keeps its names for profiling.
//   QP_BENCH_TRACE=<dir> writes performance traces of the three phases
//   (inbox.json, big-list.json, keys.json, the keys over the first 100
//   presses) for the DevTools Performance panel, with marks where a reply's
//   clock starts and where its rows were painted; traced figures run slower.
//   With traces it also prints the page's main-thread CPU time for the same
//   spans, a figure that a shared, busy machine disturbs much less.
//   QP_BENCH_INBOX_ONLY=1 stops after the inbox figure.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { loadavg, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { percentile, sleep } from '../lib/common.mjs';

if (typeof WebSocket === 'undefined') {
  // Node 20 has its WebSocket client behind a flag.
  const child = spawn(process.execPath, ['--experimental-websocket', '--no-warnings', fileURLToPath(import.meta.url), ...process.argv.slice(2)], {
    stdio: 'inherit',
  });
  child.on('exit', (code) => process.exit(code ?? 1));
} else {
  await run();
}

async function run() {
  const root = resolve(fileURLToPath(import.meta.url), '../../..');
  const buildDir = resolve(process.argv[2] ?? process.env.QP_BUILD_DIR ?? join(root, 'build'));
  const sidecarBin = join(buildDir, 'quillpost-sidecar');
  const appDir = join(root, 'app');
  const THREADS = 50_000;
  const PRESSES = 500;
  const ARCHIVES = Math.max(1, Number(process.env.QP_BENCH_ARCHIVES ?? 200));
  const INBOX_LOADS = Math.max(1, Number(process.env.QP_BENCH_INBOX_LOADS ?? 5));
  const FRAME_MS = 1000 / 60;
  if (!existsSync(sidecarBin)) throw new Error(`${sidecarBin} is missing: build it first`);

  const dataDir = mkdtempSync(join(tmpdir(), 'qp-thread-list-'));
  const distDir = mkdtempSync(join(tmpdir(), 'qp-thread-list-dist-'));
  const profile = mkdtempSync(join(tmpdir(), 'qp-thread-list-chromium-'));
  const stops = [];
  try {
    const env = { ...process.env, QUILLPOST_DATA_DIR: dataDir };
    delete env.QUILLPOST_DEMO;
    const started = Date.now();
    const gen = spawnSync(sidecarBin, ['--generate', String(THREADS)], { env, encoding: 'utf8' });
    if (gen.status !== 0) throw new Error(`--generate failed:\n${gen.stdout}${gen.stderr}`);
    console.log(`store: ${THREADS} generated threads in ${((Date.now() - started) / 1000).toFixed(1)} s`);

    const sidecar = spawn(sidecarBin, [], { env, stdio: ['pipe', 'ignore', 'inherit'] });
    stops.push(() => sidecar.stdin.end());
    await until('runtime.json', () => {
      try {
        return JSON.parse(readFileSync(join(dataDir, 'runtime.json'), 'utf8')).port;
      } catch {
        return undefined;
      }
    });

    // The page as the source stands now, built apart from app/dist.
    const vite = join(appDir, 'node_modules', 'vite', 'bin', 'vite.js');
    const build = spawnSync(process.execPath, [vite, 'build', '--outDir', distDir, '--emptyOutDir', ...(process.env.QP_BENCH_NO_MINIFY ? ['--minify', 'false'] : [])], {
      cwd: appDir,
      encoding: 'utf8',
    });
    if (build.status !== 0) throw new Error(`vite build failed:\n${build.stdout}${build.stderr}`);
    const port = await freePort();
    const preview = spawn(process.execPath, [vite, 'preview', '--outDir', distDir, '--host', '127.0.0.1', '--port', String(port), '--strictPort', '--bypass-lock'], {
      cwd: appDir,
      env,
      stdio: ['ignore', 'ignore', 'inherit'],
    });
    stops.push(() => preview.kill('SIGTERM'));
    const url = `http://127.0.0.1:${port}/`;
    await until('vite preview', async () => {
      try {
        return (await fetch(url, { signal: AbortSignal.timeout(1000) })).ok;
      } catch {
        return false;
      }
    });

    const chrome = await launchChromium(profile);
    stops.push(() => chrome.close());
    let page = null;
    const traceDir = process.env.QP_BENCH_TRACE ? resolve(process.env.QP_BENCH_TRACE) : null;
    if (traceDir) mkdirSync(traceDir, { recursive: true });
    const traces = new Map();
    const traced = async (name, body) => {
      if (!traceDir) return body();
      await chrome.startTrace();
      try {
        return await body();
      } finally {
        const text = await chrome.endTrace();
        writeFileSync(join(traceDir, `${name}.json`), text);
        traces.set(name, traceEvents(text));
      }
    };
    // The page's main-thread CPU time, read from the traces: a busy machine
    // stretches it far less than the wall clock.
    const cpuLine = () => {
      if (!traceDir) return null;
      const parts = [];
      // Not for the big list: its reply's task also holds this script's own parse.
      const inboxCpu = traces.has('inbox') ? cpuBetweenMarks(traces.get('inbox'), 'reply threads.list', 'painted threads.list') : null;
      if (inboxCpu !== null) parts.push(`inbox reply to paint ${inboxCpu.toFixed(1)} ms (first load)`);
      const keys = traces.has('keys') ? keyTaskCpu(traces.get('keys')) : [];
      if (keys.length) parts.push(`key task p50 ${percentile(keys, 50).toFixed(1)} ms, p95 ${percentile(keys, 95).toFixed(1)} ms (${keys.length} presses)`);
      return parts.length ? `main-thread CPU in the traces (slowed by tracing, little by the load): ${parts.join('; ')}` : null;
    };
    const evaluate = async (expression) => {
      const { result, exceptionDetails } = await page.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
      if (exceptionDetails) throw new Error(exceptionDetails.exception?.description ?? exceptionDetails.text);
      return result.value;
    };
    const waitFor = (what, expression, timeoutMs = 60_000) => until(what, () => evaluate(expression), timeoutMs, 20);

    // Each inbox figure comes from a page in a browser context of its own (a
    // fresh renderer: code, fonts and caches start cold, as at the program's
    // start); the trace is of the first, and the last page stays for the rest.
    const inboxes = [];
    for (let i = 0; i < INBOX_LOADS; i++) {
      await page?.close();
      page = await chrome.openPage();
      await page.send('Page.enable');
      await page.send('Runtime.enable');
      await page.send('Page.addScriptToEvaluateOnNewDocument', { source: `(${instrument})()` });
      // The page area that the browser's first tab had at its window size.
      await page.send('Emulation.setDeviceMetricsOverride', { width: 1280, height: 657, deviceScaleFactor: 1, mobile: false });
      const load = async () => {
        await page.send('Page.navigate', { url });
        return waitFor('the inbox rows', "window.__bench && window.__bench.firstRows('threads.list')");
      };
      inboxes.push(i === 0 ? await traced('inbox', load) : await load());
    }
    const inbox = inboxes[0];
    const inboxTimes = inboxes.map((r) => r.ms);
    const ms = (v) => `${v.toFixed(1)} ms`;
    const inboxLine = () =>
      `first rows painted after the inbox list arrived (${inbox.bytes} bytes), each load in a fresh renderer: ` +
      `median ${ms(percentile(inboxTimes, 50))}, min ${ms(Math.min(...inboxTimes))}, max ${ms(Math.max(...inboxTimes))} ` +
      `over ${inboxTimes.length} loads (${inboxTimes.map((t) => t.toFixed(0)).join(', ')} ms)`;
    if (process.env.QP_BENCH_INBOX_ONLY) {
      console.log(inboxLine());
      if (cpuLine()) console.log(cpuLine());
      console.log(`load average while measuring: ${loadavg().map((l) => l.toFixed(1)).join(' ')} on this machine`);
      return;
    }

    await evaluate("window.__bench.firstRows('search'); document.querySelector('input[type=search]').focus()");
    const big = await traced('big-list', async () => {
      await page.send('Input.insertText', { text: 'after:1970-01-01' });
      return waitFor('the search rows', "window.__bench.firstRows('search')", 180_000);
    });
    await evaluate('document.activeElement.blur()');
    await sleep(1000);

    const results = [];
    const pressKey = async (letter, into) => {
      await evaluate('window.__bench.armKey()');
      const code = letter.toUpperCase().charCodeAt(0);
      const key = { key: letter, code: `Key${letter.toUpperCase()}`, windowsVirtualKeyCode: code, nativeVirtualKeyCode: code };
      await page.send('Input.dispatchKeyEvent', { type: 'keyDown', text: letter, ...key });
      await page.send('Input.dispatchKeyEvent', { type: 'keyUp', ...key });
      into.push(await waitFor('the painted selection', 'window.__bench.keyResult()', 10_000));
    };
    const press = () => pressKey('j', results);
    await traced('keys', async () => {
      for (let i = 0; i < Math.min(100, PRESSES); i++) await press();
    });
    while (results.length < PRESSES) await press();
    const times = results.map((r) => r.ms);
    // A frame that starts within one frame of the key is the first after it.
    const firstFrame = results.filter((r) => r.frameStart < FRAME_MS).length / results.length;
    const frameWork = results.map((r) => r.frameWork);
    const handled = results.map((r) => r.handled);
    const selected = await evaluate("document.querySelector('[aria-selected=\"true\"][data-thread-id]')?.dataset.threadId ?? null");
    const archived = [];
    while (archived.length < ARCHIVES) await pressKey('e', archived);
    const archiveTimes = archived.map((r) => r.ms);

    console.log(inboxLine());
    console.log(`first rows painted after the ${THREADS}-thread list arrived (${(big.bytes / 1e6).toFixed(1)} MB): ${ms(big.ms)} (the page's parse of it: ${ms(big.parseMs)})`);
    console.log(
      `j to painted selection over ${PRESSES} presses in ${THREADS} threads: p50 ${ms(percentile(times, 50))}, ` +
        `p95 ${ms(percentile(times, 95))}, max ${ms(Math.max(...times))} (target p95 ≤ 16 ms)`,
    );
    console.log(`  the page's handling of the key (listeners, render, effects): p50 ${ms(percentile(handled, 50))}, p95 ${ms(percentile(handled, 95))}`);
    console.log(
      `  painted by the first frame after the key: ${(firstFrame * 100).toFixed(1)} % of presses; ` +
        `frame start to paint p50 ${ms(percentile(frameWork, 50))}, p95 ${ms(percentile(frameWork, 95))}`,
    );
    console.log(
      `e (archive) to painted row gone and next selected over ${ARCHIVES} presses in ${THREADS} threads: ` +
        `p50 ${ms(percentile(archiveTimes, 50))}, p95 ${ms(percentile(archiveTimes, 95))}, max ${ms(Math.max(...archiveTimes))} (target p95 ≤ 16 ms)`,
    );
    if (cpuLine()) console.log(cpuLine());
    console.log(`load average while measuring: ${loadavg().map((l) => l.toFixed(1)).join(' ')} on this machine`);
    if (!selected) console.log('warning: no selected row at the end');
  } finally {
    for (const stop of stops.reverse()) await stop();
    await sleep(300);
    rmSync(dataDir, { recursive: true, force: true });
    rmSync(distDir, { recursive: true, force: true });
    rmSync(profile, { recursive: true, force: true });
  }
}

function traceEvents(text) {
  const parsed = JSON.parse(text);
  return Array.isArray(parsed) ? parsed : parsed.traceEvents;
}

// Top-level tasks of one thread, in order.
function threadTasks(events, pid, tid) {
  return events.filter((e) => e.name === 'RunTask' && e.ph === 'X' && e.pid === pid && e.tid === tid).sort((a, b) => a.ts - b.ts);
}

// CPU of the thread's tasks from the one running at mark `from` to mark `to`.
function cpuBetweenMarks(events, from, to) {
  const start = events.findLast((e) => e.name === from);
  const end = events.findLast((e) => e.name === to);
  if (!start || !end) return null;
  const tasks = threadTasks(events, start.pid, start.tid).filter((t) => t.ts + t.dur > start.ts && t.ts < end.ts);
  if (tasks.some((t) => t.tdur === undefined)) return null;
  return tasks.reduce((sum, t) => sum + t.tdur, 0) / 1000;
}

// CPU of each task that dispatched a keydown.
function keyTaskCpu(events) {
  const keys = events.filter((e) => e.name === 'EventDispatch' && e.args?.data?.type === 'keydown');
  if (!keys.length) return [];
  const tasks = threadTasks(events, keys[0].pid, keys[0].tid);
  return keys.flatMap((k) => {
    const task = tasks.findLast((t) => t.ts <= k.ts);
    return task && task.tdur !== undefined && k.ts < task.ts + task.dur ? [task.tdur / 1000] : [];
  });
}

function freePort() {
  return new Promise((res, rej) => {
    const srv = createServer();
    srv.once('error', rej);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => res(port));
    });
  });
}

async function until(what, test, timeoutMs = 60_000, everyMs = 100) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await test();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(everyMs);
  }
}

// Debian's chromium with a DevTools endpoint; `openPage` opens a tab in it.
async function launchChromium(profile) {
  const proc = spawn('/usr/bin/chromium', [
    '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--force-prefers-reduced-motion', '--window-size=1280,800',
    '--remote-debugging-port=0', `--user-data-dir=${profile}`, 'about:blank',
  ], { stdio: ['ignore', 'ignore', 'pipe'] });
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
      return {
        send: (method, params) => send(method, params, sessionId),
        async close() {
          await send('Target.closeTarget', { targetId });
          await send('Target.disposeBrowserContext', { browserContextId });
        },
      };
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

// Runs in the page before its own scripts.
function instrument() {
  const methods = new Map();
  const replies = [];
  let keyStart = null;
  let keyDone = null;
  // cb(painted, frame start): an animation frame's time stamp is its start.
  // A user-blocking task runs as soon as the frame's rendering is done, ahead
  // of tasks the page queued before (a message-channel task would wait for them).
  const afterPaint = (cb) =>
    requestAnimationFrame((frameStart) => {
      const done = () => cb(performance.now(), frameStart);
      if (globalThis.scheduler?.postTask) {
        scheduler.postTask(done, { priority: 'user-blocking' });
        return;
      }
      const channel = new MessageChannel();
      channel.port1.onmessage = done;
      channel.port2.postMessage(0);
    });
  const Native = window.WebSocket;
  window.WebSocket = class extends Native {
    constructor(...args) {
      super(...args);
      this.addEventListener('message', (e) => {
        const t = performance.now();
        const text = typeof e.data === 'string' ? e.data : '';
        const m = /^\{"id":(\d+),"result":/.exec(text.slice(0, 40));
        if (!m || !methods.has(Number(m[1]))) return;
        const reply = { method: methods.get(Number(m[1])), t, bytes: text.length, parseMs: 0 };
        // The client parses the frame right after this listener; a parse of our
        // own tells how long that takes, and the clock starts after it.
        if (text.length > 1e6) {
          const p0 = performance.now();
          JSON.parse(text);
          reply.parseMs = performance.now() - p0;
          reply.t += reply.parseMs;
        }
        replies.push(reply);
        // Marks for the traces: where each reply's clock starts.
        performance.mark(`reply ${reply.method}`, { startTime: reply.t });
      });
    }
    send(data) {
      const m = /"id":(\d+),"method":"([^"]+)"/.exec(String(data));
      if (m) methods.set(Number(m[1]), m[2]);
      super.send(data);
    }
  };
  const listBox = () => document.querySelector('[role="region"] [role="listbox"]');
  // The first change of the rows after a list reply, then its paint.
  const painted = new Map();
  const watching = new Set();
  const watchRows = (method) => {
    if (watching.has(method)) return;
    watching.add(method);
    const heightBefore = listBox()?.style.height ?? null;
    const observer = new MutationObserver(() => {
      const reply = replies.filter((r) => r.method === method).at(-1);
      const list = listBox();
      if (!reply || !list || !list.querySelector('[role="option"]') || list.style.height === heightBefore) return;
      observer.disconnect();
      performance.mark(`rows ${method}`);
      afterPaint((t) => {
        performance.mark(`painted ${method}`, { startTime: t });
        painted.set(method, { ms: t - reply.t, bytes: reply.bytes, parseMs: reply.parseMs });
      });
    });
    const start = () =>
      observer.observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['style'] });
    if (document.body) start();
    else addEventListener('DOMContentLoaded', start);
  };
  watchRows('threads.list');
  const selection = new MutationObserver((records) => {
    if (typeof keyStart !== 'number' || keyDone !== null) return;
    if (!records.some((r) => r.target.getAttribute?.('aria-selected') === 'true')) return;
    keyDone = 'pending';
    const from = keyStart;
    // The page's own handling: the key's listeners, the render and its effects.
    const handled = performance.now() - from;
    afterPaint((t, frameStart) => (keyDone = { ms: t - from, handled, frameStart: frameStart - from, frameWork: t - frameStart }));
  });
  addEventListener('DOMContentLoaded', () =>
    selection.observe(document.body, { subtree: true, attributes: true, attributeFilter: ['aria-selected'] }),
  );
  addEventListener(
    'keydown',
    (e) => {
      if (keyStart === 'armed') keyStart = e.timeStamp;
    },
    true,
  );
  window.__bench = {
    firstRows(method) {
      watchRows(method);
      return painted.get(method) ?? null;
    },
    armKey() {
      keyStart = 'armed';
      keyDone = null;
    },
    keyResult() {
      return keyDone !== null && typeof keyDone === 'object' ? keyDone : null;
    },
  };
}
