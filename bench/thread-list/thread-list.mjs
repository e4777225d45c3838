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
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { startBench } from '../lib/browser.mjs';
import { FRAME_MS, ms, percentile, printLoad, rerunForWebSocket, sleep, until } from '../lib/common.mjs';

if (!rerunForWebSocket(import.meta.url)) await run();

async function run() {
  const THREADS = 50_000;
  const PRESSES = 500;
  const ARCHIVES = Math.max(1, Number(process.env.QP_BENCH_ARCHIVES ?? 200));
  const INBOX_LOADS = Math.max(1, Number(process.env.QP_BENCH_INBOX_LOADS ?? 5));

  const bench = await startBench({
    name: 'thread-list',
    generate: ['--generate', String(THREADS)],
    minify: !process.env.QP_BENCH_NO_MINIFY,
    browser: 'devtools',
  });
  try {
    console.log(`store: ${THREADS} generated threads in ${bench.sidecar.generated.seconds.toFixed(1)} s`);
    const chrome = bench.browser;
    const url = bench.url;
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
    const evaluate = (expression) => page.evaluate(expression);
    const waitFor = (what, expression, timeoutMs = 60_000) => until(what, () => evaluate(expression), timeoutMs, 20);

    // Each inbox figure comes from a page in a browser context of its own (a
    // fresh renderer: code, fonts and caches start cold, as at the program's
    // start); the trace is of the first, and the last page stays for the rest.
    const inboxes = [];
    for (let i = 0; i < INBOX_LOADS; i++) {
      await page?.close();
      // The page area that the browser's first tab had at its window size.
      page = await bench.newPage({ viewport: { width: 1280, height: 657 }, instrument: { paintTask: 'user-blocking' }, init: [instrument] });
      const load = async () => {
        await page.send('Page.navigate', { url });
        return waitFor('the inbox rows', "window.__bench && window.__bench.firstRows('threads.list')");
      };
      inboxes.push(i === 0 ? await traced('inbox', load) : await load());
    }
    const inbox = inboxes[0];
    const inboxTimes = inboxes.map((r) => r.ms);
    const inboxLine = () =>
      `first rows painted after the inbox list arrived (${inbox.bytes} bytes), each load in a fresh renderer: ` +
      `median ${ms(percentile(inboxTimes, 50))}, min ${ms(Math.min(...inboxTimes))}, max ${ms(Math.max(...inboxTimes))} ` +
      `over ${inboxTimes.length} loads (${inboxTimes.map((t) => t.toFixed(0)).join(', ')} ms)`;
    if (process.env.QP_BENCH_INBOX_ONLY) {
      console.log(inboxLine());
      if (cpuLine()) console.log(cpuLine());
      printLoad();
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
      await evaluate(
        "window.__qpBench.arm({ what: 'the selection', observe: { subtree: true, attributes: true, attributeFilter: ['aria-selected'] }, " +
          "test: (records) => records.some((r) => r.target.getAttribute?.('aria-selected') === 'true') })",
      );
      const code = letter.toUpperCase().charCodeAt(0);
      const key = { key: letter, code: `Key${letter.toUpperCase()}`, windowsVirtualKeyCode: code, nativeVirtualKeyCode: code };
      await page.send('Input.dispatchKeyEvent', { type: 'keyDown', text: letter, ...key });
      await page.send('Input.dispatchKeyEvent', { type: 'keyUp', ...key });
      into.push(await evaluate('window.__qpBench.result(10_000)'));
    };
    const press = () => pressKey('j', results);
    await traced('keys', async () => {
      for (let i = 0; i < Math.min(100, PRESSES); i++) await press();
    });
    while (results.length < PRESSES) await press();
    const times = results.map((r) => r.ms);
    // A frame that starts within one frame of the key is the first after it.
    const firstFrame = results.filter((r) => r.frameStartMs < FRAME_MS).length / results.length;
    const frameWork = results.map((r) => r.paintMs);
    // The page's own handling: the key's listeners, the render and its effects.
    const handled = results.map((r) => r.workMs);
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
    printLoad();
    if (!selected) console.log('warning: no selected row at the end');
  } finally {
    await bench.stop();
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

// Runs in the page before its own scripts, after the shared instrument:
// the first rows painted after a list reply.
function instrument() {
  const methods = new Map();
  const replies = [];
  const { afterPaint } = window.__qpBench;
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
  window.__bench = {
    firstRows(method) {
      watchRows(method);
      return painted.get(method) ?? null;
    },
  };
}
