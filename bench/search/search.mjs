#!/usr/bin/env node
// Search dialog figures in Chromium against the stand-in sidecar with a large
// generated store. Prints; asserts nothing.
//
//   typed query: the query typed into the dialog's field at once (one input
//     event) to the frame painted after its result rows changed, p50 and p95
//     over the runs, for each of the typical queries (a word from a subject,
//     from: a sender, is:unread after:7d, has:attachment type:pdf) and for a
//     one-letter query; the queries take turns, so load on the machine falls
//     on all of them alike. The dialog waits 150 ms after the last keystroke
//     before it asks, so the figure is also printed less that pause. Printed
//     apart: the sidecar's part, from the page sending `search` to its reply
//     arriving (the store's query and the transfer); the page's parts, from
//     the input to the request sent (the pause and the timer's lateness) and
//     from the reply to the rows painted.
//   arrow key: ArrowDown in the results of the one-letter query to the frame
//     painted after the highlight moved, p50 and p95; the list scrolls along.
//
// Target: typical results painted within 100 ms after the pause at p95; the
// highlight painted on the first frame after the key.
//
// "Painted" is the task after the next animation frame that follows the
// change in the page (requestAnimationFrame, then a message-channel task).
//
// Usage: node bench/search/search.mjs [build dir]
//   (default: $QP_BUILD_DIR, else build). QP_BENCH_THREADS sets the store's
//   size (100000), QP_BENCH_RUNS the runs per query (20), QP_BENCH_KEYS the
//   arrow presses (200). The page is built afresh into a temporary directory.
import { startBench } from '../lib/browser.mjs';
import { FRAME_MS, ms, percentile, printLoad } from '../lib/common.mjs';
import { timeInput } from '../lib/instrument.mjs';

const THREADS = Math.max(1, Number(process.env.QP_BENCH_THREADS ?? 100_000));
const RUNS = Math.max(1, Number(process.env.QP_BENCH_RUNS ?? 20));
const KEYS = Math.max(1, Number(process.env.QP_BENCH_KEYS ?? 200));
const PAUSE_MS = 150;

// Runs in the page before its scripts, after the page instrument: notes each
// `search` request and its reply, to part the sidecar's time from the page's.
function searchReplies() {
  const sent = new Map();
  const replies = [];
  window.__searchReplies = replies;
  const Native = window.WebSocket;
  window.WebSocket = class extends Native {
    constructor(...args) {
      super(...args);
      this.addEventListener('message', (e) => {
        const text = typeof e.data === 'string' ? e.data : '';
        const m = /"id":(\d+)/.exec(text.slice(0, 80));
        const request = m && sent.get(Number(m[1]));
        if (!request) return;
        sent.delete(Number(m[1]));
        replies.push({ q: request.q, sentAt: request.at, at: performance.now() });
      });
    }
    send(data) {
      const text = String(data);
      if (text.includes('"method":"search"')) {
        const msg = JSON.parse(text);
        if (msg.type === 'rpc' && msg.method === 'search') sent.set(msg.id, { q: msg.params.q, at: performance.now() });
      }
      super.send(data);
    }
  };
}

// Both timings watch the results list: its rows, the highlight (aria-selected)
// and the scrolling (style).
const OBSERVE = { subtree: true, childList: true, attributes: true, attributeFilter: ['aria-selected', 'style'] };

// Arms the timer for the query `q` typed: done once the results list changed
// with the reply to a request for `q` sent after this, which it keeps in
// window.__searchReply.
function armQuery({ q, observe }) {
  const listBox = () => document.querySelector('[role="listbox"][aria-label="Search results"]');
  const armedAt = performance.now();
  window.__searchReply = null;
  window.__qpBench.arm({
    events: ['input'],
    observe,
    what: `the results of ${q}`,
    test(records) {
      const list = listBox();
      if (!list || !records.some((r) => list.contains(r.target))) return false;
      const reply = window.__searchReplies.findLast((r) => r.q === q && r.sentAt >= armedAt);
      if (!reply) return false;
      window.__searchReply = reply;
      return true;
    },
  });
}

// Arms the timer for an arrow key: done once a row of the results list took
// the highlight.
function armKey({ observe }) {
  const listBox = () => document.querySelector('[role="listbox"][aria-label="Search results"]');
  window.__qpBench.arm({
    observe,
    what: 'the highlight',
    test(records) {
      const list = listBox();
      return (
        !!list &&
        records.some((r) => list.contains(r.target)) &&
        records.some((r) => r.attributeName === 'aria-selected' && r.target.getAttribute('aria-selected') === 'true')
      );
    },
  });
}

const bench = await startBench({ name: 'search-bench', generate: ['--generate', String(THREADS)] });
try {
  console.log(`store: ${THREADS} generated threads in ${bench.sidecar.generated.seconds.toFixed(1)} s`);
  const page = await bench.newPage({ init: [searchReplies] });
  await page.goto(bench.url);
  const firstRow = page.getByRole('listbox', { name: 'Arrivals' }).getByRole('option').first();
  await firstRow.waitFor({ timeout: 120_000 });

  // A word and a sender that the store holds, read off the first conversation-like row.
  const { word, sender } = await page.evaluate(() => {
    const rows = [...document.querySelectorAll('[role="listbox"][aria-label="Arrivals"] [role="option"]')];
    for (const row of rows) {
      // Words as written in running text (lower case), not names or times run together.
      const words = (row.textContent ?? '').split(/[^A-Za-z]+/).filter((w) => /^[a-z]{5,}$/.test(w));
      const name = row.querySelector('.truncate')?.textContent?.split(/\s+/)[0] ?? '';
      if (words.length >= 1 && /^[A-Za-z]{3,}$/.test(name)) return { word: words[0], sender: name.toLowerCase() };
    }
    return { word: 'order', sender: 'a' };
  });
  const queries = [word, `from:${sender}`, 'is:unread after:7d', 'has:attachment type:pdf', 'a'];

  // The search dialog, fetched ahead 1.5 s after the screen mounted.
  await page.waitForTimeout(2000);
  await page.keyboard.press('Control+f');
  const field = page.getByRole('dialog').getByLabel('Search', { exact: true });
  await field.waitFor({ timeout: 30_000 });
  await field.focus();

  const clear = async () => {
    await page.keyboard.press('Control+a');
    await page.keyboard.press('Backspace');
    await page.getByText('Filters', { exact: true }).waitFor({ timeout: 30_000 });
    await page.waitForTimeout(250);
  };
  const typed = async (q) => {
    await clear();
    const r = await timeInput(page, armQuery, { q, observe: OBSERVE }, () => page.keyboard.insertText(q), 60_000);
    // The parts: the input to the request sent, the request to its reply, the reply to the paint.
    return page.evaluate((timed) => {
      const reply = window.__searchReply;
      return {
        ms: timed.ms,
        rows: document.querySelectorAll('[role="listbox"][aria-label="Search results"] [role="option"][data-row]').length,
        sidecarMs: reply.at - reply.sentAt,
        sentMs: reply.sentAt - timed.at.input,
        paintMs: timed.at.painted - reply.at,
      };
    }, r);
  };

  const results = new Map(queries.map((q) => [q, []]));
  for (let i = 0; i < RUNS; i++) for (const q of queries) results.get(q).push(await typed(q));

  // The arrow key, in the results of the one-letter query.
  await typed('a');
  const keys = [];
  for (let i = 0; i < KEYS; i++) {
    const r = await timeInput(page, armKey, { observe: OBSERVE }, () => page.keyboard.press('ArrowDown'), 60_000);
    keys.push({ ms: r.ms, firstFrame: r.frameStartMs < FRAME_MS });
  }

  const typical = [];
  for (const q of queries) {
    const rs = results.get(q);
    const times = rs.map((r) => r.ms);
    const side = rs.map((r) => r.sidecarMs).filter((v) => v !== null);
    const sent = rs.map((r) => r.sentMs).filter((v) => v !== null);
    const paint = rs.map((r) => r.paintMs).filter((v) => v !== null);
    if (q !== 'a') typical.push(...times);
    console.log(
      `"${q}" typed to result rows painted over ${rs.length} runs (${rs.at(-1).rows} rows drawn): ` +
        `p50 ${ms(percentile(times, 50))}, p95 ${ms(percentile(times, 95))}; after the ${PAUSE_MS} ms pause ` +
        `p50 ${ms(percentile(times, 50) - PAUSE_MS)}, p95 ${ms(percentile(times, 95) - PAUSE_MS)}; ` +
        `sidecar p50 ${ms(percentile(side, 50))}, p95 ${ms(percentile(side, 95))}; ` +
        `typed to asked p50 ${ms(percentile(sent, 50))}, reply to painted p50 ${ms(percentile(paint, 50))}, p95 ${ms(percentile(paint, 95))}`,
    );
  }
  console.log(
    `typical queries together, after the pause: p50 ${ms(percentile(typical, 50) - PAUSE_MS)}, ` +
      `p95 ${ms(percentile(typical, 95) - PAUSE_MS)} (target p95 ≤ 100 ms)`,
  );
  const keyTimes = keys.map((r) => r.ms);
  console.log(
    `ArrowDown to highlight painted over ${keys.length} presses: p50 ${ms(percentile(keyTimes, 50))}, ` +
      `p95 ${ms(percentile(keyTimes, 95))}; painted by the first frame after the key: ` +
      `${((keys.filter((r) => r.firstFrame).length / keys.length) * 100).toFixed(1)} % (target: within one frame, ${ms(FRAME_MS)})`,
  );
  printLoad();
} finally {
  await bench.stop();
}
