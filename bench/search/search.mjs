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
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { loadavg, tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { freePort, sleep, until } from '../lib/common.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '../..');
const appDir = join(root, 'app');
const requireApp = createRequire(join(appDir, 'package.json'));
const { chromium } = requireApp('playwright-core');

const THREADS = Math.max(1, Number(process.env.QP_BENCH_THREADS ?? 100_000));
const RUNS = Math.max(1, Number(process.env.QP_BENCH_RUNS ?? 20));
const KEYS = Math.max(1, Number(process.env.QP_BENCH_KEYS ?? 200));
const PAUSE_MS = 150;
const FRAME_MS = 1000 / 60;
const CHROMIUM_ARGS = [
  '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync',
];

const buildDir = resolve(process.argv[2] ?? process.env.QP_BUILD_DIR ?? join(root, 'build'));
const sidecarBin = join(buildDir, 'quillpost-sidecar');
if (!existsSync(sidecarBin)) throw new Error(`${sidecarBin} is missing: build it first`);

// Runs in the page before its scripts: notes each `search` request and its
// reply, and times an armed input or key to the paint after the results
// list changed.
function instrument() {
  const sent = new Map();
  const replies = [];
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

  const afterPaint = (cb) =>
    requestAnimationFrame((frameStart) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => cb(performance.now(), frameStart);
      channel.port2.postMessage(null);
    });
  const listBox = () => document.querySelector('[role="listbox"][aria-label="Search results"]');
  let armed = null;
  addEventListener(
    'input',
    (event) => {
      if (armed?.kind === 'query' && armed.start === null) armed.start = event.timeStamp;
    },
    true,
  );
  addEventListener(
    'keydown',
    (event) => {
      if (armed?.kind === 'key' && armed.start === null) armed.start = event.timeStamp;
    },
    true,
  );
  const observer = new MutationObserver((records) => {
    const s = armed;
    if (!s || s.start === null || s.changed !== null) return;
    const list = listBox();
    if (!list || !records.some((r) => list.contains(r.target))) return;
    if (s.kind === 'query') {
      const reply = replies.findLast((r) => r.q === s.q && r.at >= s.start);
      if (!reply) return;
      s.reply = reply;
    } else if (!records.some((r) => r.attributeName === 'aria-selected' && r.target.getAttribute('aria-selected') === 'true')) {
      return;
    }
    s.changed = performance.now();
    afterPaint((painted, frameStart) => {
      s.painted = painted;
      s.frameStart = frameStart;
      s.resolve();
    });
  });
  addEventListener('DOMContentLoaded', () =>
    observer.observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['aria-selected', 'style'] }),
  );
  window.__searchBench = {
    arm(kind, q) {
      let resolve;
      const done = new Promise((r) => (resolve = r));
      armed = { kind, q, start: null, changed: null, painted: null, reply: null, resolve, done };
    },
    async result() {
      const s = armed;
      await Promise.race([s.done, new Promise((_, reject) => setTimeout(() => reject(new Error(`no paint for ${s.kind} ${s.q ?? ''}`)), 60_000))]);
      armed = null;
      return {
        ms: s.painted - s.start,
        rows: listBox()?.querySelectorAll('[role="option"][data-row]').length ?? 0,
        sidecarMs: s.reply ? s.reply.at - s.reply.sentAt : null,
        sentMs: s.reply ? s.reply.sentAt - s.start : null,
        paintMs: s.reply ? s.painted - s.reply.at : null,
        firstFrame: s.frameStart - s.start < 1000 / 60,
      };
    },
  };
}

const stops = [];
const dataDir = mkdtempSync(join(tmpdir(), 'qp-search-bench-'));
const appDist = mkdtempSync(join(tmpdir(), 'qp-search-bench-dist-'));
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

  const viteBin = join(appDir, 'node_modules', 'vite', 'bin', 'vite.js');
  const build = spawnSync(process.execPath, [viteBin, 'build', '--outDir', appDist, '--emptyOutDir'], { cwd: appDir, env, encoding: 'utf8' });
  if (build.status !== 0) throw new Error(`vite build failed:\n${build.stdout}${build.stderr}`);
  const port = await freePort();
  const preview = spawn(process.execPath, [viteBin, 'preview', '--outDir', appDist, '--host', '127.0.0.1', '--port', String(port), '--strictPort'], {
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

  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: CHROMIUM_ARGS });
  stops.push(() => browser.close());
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 }, reducedMotion: 'reduce' });
  await page.addInitScript(instrument);
  // What's new would open over the screen on a fresh profile.
  await page.addInitScript(() => localStorage.setItem('quillpost.seenVersion', '9999.0.0'));
  await page.goto(url);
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
    await page.evaluate((query) => window.__searchBench.arm('query', query), q);
    await page.keyboard.insertText(q);
    return page.evaluate(() => window.__searchBench.result());
  };

  const results = new Map(queries.map((q) => [q, []]));
  for (let i = 0; i < RUNS; i++) for (const q of queries) results.get(q).push(await typed(q));

  // The arrow key, in the results of the one-letter query.
  await typed('a');
  const keys = [];
  for (let i = 0; i < KEYS; i++) {
    await page.evaluate(() => window.__searchBench.arm('key'));
    await page.keyboard.press('ArrowDown');
    keys.push(await page.evaluate(() => window.__searchBench.result()));
  }

  const ms = (v) => `${v.toFixed(1)} ms`;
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
  console.log(`load average while measuring: ${loadavg().map((l) => l.toFixed(1)).join(' ')} on this machine`);
} finally {
  for (const stop of stops.reverse()) {
    try {
      await stop();
    } catch {
      // already gone
    }
  }
  rmSync(dataDir, { recursive: true, force: true });
  rmSync(appDist, { recursive: true, force: true });
}

function percentile(values, p) {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil((p / 100) * sorted.length) - 1))];
}

