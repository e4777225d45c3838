#!/usr/bin/env node
// Week page figures in Chromium against the stand-in sidecar, on a store with
// a crowded week (--generate-events week: 2,000 events over this week's
// working days, about 40 at any working hour). Prints; asserts nothing.
//
//   first paint: from the arrival of the week's live calendar.events reply
//     (the WebSocket message event in the page; the request for the strip's
//     21 days, not the agenda's or reminders' shorter ones sent at start-up)
//     to the first frame painted after the week's blocks changed, the week
//     opened with "2" in a fresh renderer each time; the median over
//     QP_BENCH_LOADS loads (10). The engine's cached answer is held back in
//     these loads, so the live one draws the blocks. Target: within 100 ms.
//     Also printed: the same reply to the frame painted after the last block
//     was added (a crowded day draws its blocks over a few frames).
//   week change: "j" and "k" in turn (to the empty next week and back to the
//     crowded one) to the frame painted after the range in the toolbar
//     changed, p50 and p95 over QP_BENCH_PRESSES presses (200), with the
//     frames that ran after the key, the painting one included (1: the first
//     frame after the key). Target: p95 within one frame (16.7 ms).
//   drag: one block held and moved for 3 s (a pointer move every 16 ms), then
//     Escape: the intervals between animation frames meanwhile (p50, p95, max)
//     and the longest task. Target: p95 ≤ 16.7 ms and no task over 50 ms.
//
// "Painted" is the task after the next animation frame that follows the
// change (requestAnimationFrame, then a user-blocking task).
//
// Usage: node bench/calendar-week/calendar-week.mjs [build dir]
//   (default: $QP_BUILD_DIR, else build). The page is built afresh into a
//   temporary directory, or taken from QP_BENCH_DIST (a built app/dist, to
//   set two builds side by side in one sitting). QP_BENCH_TRACE=1 records a
//   Chromium trace of the first load (from the live reply on), of the key
//   presses and of the drag and prints where the page's main thread spent
//   its time (scripting, style, layout, paint) and the raster time on the
//   other threads; QP_BENCH_TRACE_FILE=prefix also writes the traces there.
//   QP_BENCH_PROFILE=1 prints the page's script time by function instead.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { loadavg, tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { freePort, percentile, sleep } from '../lib/common.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '../..');
const appDir = join(root, 'app');
const requireApp = createRequire(join(appDir, 'package.json'));
const { chromium } = requireApp('playwright-core');

const LOADS = Math.max(1, Number(process.env.QP_BENCH_LOADS ?? 10));
const PRESSES = Math.max(2, Number(process.env.QP_BENCH_PRESSES ?? 200));
const DRAG_MS = 3000;
const FRAME_MS = 1000 / 60;
const CHROMIUM_ARGS = [
  '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync',
];

const buildDir = resolve(process.argv[2] ?? process.env.QP_BUILD_DIR ?? join(root, 'build'));
const sidecarBin = join(buildDir, 'quillpost-sidecar');
if (!existsSync(sidecarBin)) throw new Error(`${sidecarBin} is missing: build it first`);

// Runs in the page before its scripts.
function instrument(holdCached) {
  // A user-blocking task runs as soon as the frame's rendering is done, ahead
  // of tasks queued before it (a message-channel task waits behind them, and
  // often behind the next frame too).
  const afterPaint = (cb) =>
    requestAnimationFrame(() => {
      const done = () => cb(performance.now());
      if (globalThis.scheduler?.postTask) {
        scheduler.postTask(done, { priority: 'user-blocking' });
        return;
      }
      const channel = new MessageChannel();
      channel.port1.onmessage = done;
      channel.port2.postMessage(null);
    });
  let frames = 0;
  const frameTimes = [];
  let recordFrames = false;
  const tick = (t) => {
    frames++;
    if (recordFrames) frameTimes.push(t);
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  const longTasks = [];
  try {
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) longTasks.push({ start: e.startTime, ms: e.duration });
    }).observe({ type: 'longtask', buffered: true });
  } catch {
    // no long-task timing in this browser
  }

  // The live reply's arrival; the cached one held back when asked.
  const methods = new Map();
  let liveReply = null;
  const Native = window.WebSocket;
  window.WebSocket = class extends Native {
    constructor(...args) {
      super(...args);
      this.addEventListener('message', (e) => {
        const m = /"id":(\d+)/.exec(String(e.data).slice(0, 80));
        const method = m && methods.get(Number(m[1]));
        if (method === 'calendar.cached' && holdCached) e.stopImmediatePropagation();
        if (method === 'calendar.events' && liveReply === null) {
          liveReply = performance.now();
          performance.mark('week live reply');
        }
      });
    }
    send(data) {
      const m = /"id":(\d+),"method":"([^"]+)"/.exec(String(data));
      // The week asks for its strip of three weeks; other parts of the page
      // ask for a day or two.
      if (m) methods.set(Number(m[1]), m[2] === 'calendar.events' && !/"days":21\b/.test(String(data)) ? 'other' : m[2]);
      super.send(data);
    }
  };

  let firstPaint = null;
  let allPainted = null;
  let blockCount = 0;
  const blocks = new MutationObserver(() => {
    if (liveReply === null) return;
    const count = document.querySelectorAll('[data-testid="week-columns"] [data-block]').length;
    if (count === 0 || count === blockCount) return;
    blockCount = count;
    const from = liveReply;
    afterPaint((t) => (allPainted = t - from));
    if (firstPaint !== null) return;
    firstPaint = 'pending';
    afterPaint((t) => (firstPaint = t - from));
  });
  addEventListener('DOMContentLoaded', () => blocks.observe(document.body, { subtree: true, childList: true }));

  let armed = null;
  addEventListener(
    'keydown',
    (event) => {
      if (armed && armed.key === null) {
        armed.key = event.timeStamp;
        armed.frames = frames;
      }
    },
    true,
  );
  const range = new MutationObserver(() => {
    const s = armed;
    if (!s || s.key === null || s.done !== null) return;
    const text = document.querySelector('[data-testid="week-range"]')?.textContent;
    if (text === s.before) return;
    s.done = 'pending';
    const work = performance.now() - s.key;
    afterPaint((t) => (s.done = { ms: t - s.key, workMs: work, frames: frames - s.frames }));
  });
  addEventListener('DOMContentLoaded', () =>
    range.observe(document.body, { subtree: true, childList: true, characterData: true }),
  );

  window.__weekBench = {
    firstPaint: () => (typeof firstPaint === 'number' ? firstPaint : null),
    allPainted: () => ({ ms: allPainted, blocks: blockCount }),
    arm() {
      armed = { key: null, frames: 0, done: null, before: document.querySelector('[data-testid="week-range"]')?.textContent };
    },
    keyResult: () => (armed && typeof armed.done === 'object' && armed.done !== null ? armed.done : null),
    startFrames() {
      frameTimes.length = 0;
      recordFrames = true;
      return performance.now();
    },
    stopFrames(since) {
      recordFrames = false;
      const intervals = frameTimes.slice(1).map((t, i) => t - frameTimes[i]);
      const longest = longTasks.filter((t) => t.start >= since).reduce((max, t) => Math.max(max, t.ms), 0);
      return { intervals, longest };
    },
  };
}

const TRACE_CATEGORIES = [
  'devtools.timeline', 'disabled-by-default-devtools.timeline', 'toplevel', 'v8', 'v8.execute', 'blink', 'cc', 'blink.user_timing',
  'disabled-by-default-devtools.timeline.frame',
  ...(process.env.QP_BENCH_TRACE_FILE ? ['disabled-by-default-devtools.timeline.invalidationTracking', 'disabled-by-default-v8.cpu_profiler'] : []),
];

const stops = [];
const dataDir = mkdtempSync(join(tmpdir(), 'qp-calendar-week-'));
const appDist = mkdtempSync(join(tmpdir(), 'qp-calendar-week-dist-'));
try {
  const env = { ...process.env, QUILLPOST_DATA_DIR: dataDir };
  delete env.QUILLPOST_DEMO;
  const gen = spawnSync(sidecarBin, ['--generate-events', 'week'], { env, encoding: 'utf8' });
  if (gen.status !== 0) throw new Error(`--generate-events failed:\n${gen.stdout}${gen.stderr}`);
  console.log(`store: ${gen.stdout.trim().replace(/^quillpost-sidecar: /, '')}`);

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
  const prebuilt = process.env.QP_BENCH_DIST ? resolve(process.env.QP_BENCH_DIST) : null;
  const build = prebuilt ? { status: 0 } : spawnSync(process.execPath, [viteBin, 'build', '--outDir', appDist, '--emptyOutDir'], { cwd: appDir, env, encoding: 'utf8' });
  if (build.status !== 0) throw new Error(`vite build failed:\n${build.stdout}${build.stderr}`);
  const port = await freePort();
  const preview = spawn(process.execPath, [viteBin, 'preview', '--outDir', prebuilt ?? appDist, '--host', '127.0.0.1', '--port', String(port), '--strictPort'], {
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
  const openWeek = async (holdCached, onPage) => {
    // A context of its own: a fresh renderer, code and caches cold.
    const context = await browser.newContext({ viewport: { width: 1400, height: 900 }, reducedMotion: 'reduce' });
    const page = await context.newPage();
    await onPage?.(page);
    await page.addInitScript(instrument, holdCached);
    await page.addInitScript(() => localStorage.setItem('quillpost.seenVersion', '9999.0.0'));
    await page.goto(url);
    await page.getByRole('main', { name: 'Mailbox' }).waitFor({ timeout: 60_000 });
    await page.locator('body').click({ position: { x: 5, y: 890 } });
    await page.keyboard.press('2');
    return { context, page };
  };

  const tracing = process.env.QP_BENCH_TRACE === '1';
  const firstPaints = [];
  const allPaints = [];
  for (let i = 0; i < LOADS; i++) {
    let cdp = null;
    let traceLoad = false;
    const { context, page } = await openWeek(true, async (fresh) => {
      if (i === 0 && tracing) {
        await browser.startTracing(fresh, { categories: TRACE_CATEGORIES });
        traceLoad = true;
      }
      if (i > 0 || process.env.QP_BENCH_PROFILE !== '1') return;
      cdp = await fresh.context().newCDPSession(fresh);
      await cdp.send('Profiler.enable');
      await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
      await cdp.send('Profiler.start');
    });
    firstPaints.push(await until('the week painted', () => page.evaluate(() => window.__weekBench.firstPaint()), 60_000, 20));
    if (traceLoad) {
      const text = (await browser.stopTracing()).toString('utf8');
      if (process.env.QP_BENCH_TRACE_FILE) writeFileSync(`${process.env.QP_BENCH_TRACE_FILE}-first-load.json`, text);
      const trace = JSON.parse(text);
      console.log(`trace of the first load, from the live reply on: ${traceSplit(trace.traceEvents ?? trace, 'week live reply')}`);
    }
    if (cdp) {
      const { profile } = await cdp.send('Profiler.stop');
      console.log(`the first load to its first paint, the page's script by function: ${profileSplit(profile)}`);
    }
    // All drawn: the block count has stood still for a second.
    let last = null;
    let still = Date.now();
    for (;;) {
      const now = await page.evaluate(() => window.__weekBench.allPainted());
      if (!last || now.blocks !== last.blocks || now.ms !== last.ms) still = Date.now();
      last = now;
      if (Date.now() - still > 1000 && now.ms !== null) break;
      await sleep(50);
    }
    allPaints.push(last.ms);
    await context.close();
  }

  const { context, page } = await openWeek(false);
  stops.push(() => context.close());
  const columns = page.getByTestId('week-columns');
  await columns.locator('[data-block]').first().waitFor({ timeout: 60_000 });
  await sleep(1000);

  const profiling = process.env.QP_BENCH_PROFILE === '1';
  const traced = async (what, run) => {
    if (profiling) {
      const cdp = await page.context().newCDPSession(page);
      await cdp.send('Profiler.enable');
      await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
      await cdp.send('Profiler.start');
      const value = await run();
      const { profile } = await cdp.send('Profiler.stop');
      console.log(`${what}, the page's script by function: ${profileSplit(profile)}`);
      return value;
    }
    if (!tracing) return run();
    await browser.startTracing(page, { categories: TRACE_CATEGORIES });
    const value = await run();
    const text = (await browser.stopTracing()).toString('utf8');
    if (process.env.QP_BENCH_TRACE_FILE) writeFileSync(`${process.env.QP_BENCH_TRACE_FILE}-${what.replace(/\W+/g, '-')}.json`, text);
    const trace = JSON.parse(text);
    console.log(`${what}: ${traceSplit(trace.traceEvents ?? trace)}`);
    return value;
  };

  const presses = [];
  await traced('trace of the key presses', async () => {
  for (let i = 0; i < PRESSES; i++) {
    await page.evaluate(() => window.__weekBench.arm());
    await page.keyboard.press(i % 2 === 0 ? 'j' : 'k');
    presses.push(await until('the week change painted', () => page.evaluate(() => window.__weekBench.keyResult()), 20_000, 5));
  }
  });
  await sleep(500);

  // A block in the middle of the crowd, held and moved about for 3 s.
  const block = columns.locator('[data-block]').nth(20);
  const box = await block.boundingBox();
  const x = box.x + box.width / 2;
  const y = box.y + Math.min(10, box.height / 2);
  await page.mouse.move(x, y);
  const drag = await traced('trace of the drag', async () => {
  const since = await page.evaluate(() => window.__weekBench.startFrames());
  await page.mouse.down();
  const started = Date.now();
  for (let i = 0; Date.now() - started < DRAG_MS; i++) {
    const phase = (i % 120) / 120;
    await page.mouse.move(x + Math.sin(phase * 2 * Math.PI) * 250, y + Math.cos(phase * 2 * Math.PI) * 120);
    await sleep(16);
  }
  await page.keyboard.press('Escape');
  await page.mouse.up();
  return page.evaluate((t) => window.__weekBench.stopFrames(t), since);
  });

  const ms = (v) => `${v.toFixed(1)} ms`;
  const verdict = (ok) => (ok ? 'met' : 'missed');
  const firstMedian = percentile(firstPaints, 50);
  console.log(
    `live reply to the week's events painted, fresh renderer each: median ${ms(firstMedian)}, min ${ms(Math.min(...firstPaints))}, ` +
      `max ${ms(Math.max(...firstPaints))} over ${firstPaints.length} loads (target ≤ 100 ms: ${verdict(firstMedian <= 100)})`,
  );
  console.log(
    `  to the last of the week's blocks painted: median ${ms(percentile(allPaints, 50))}, min ${ms(Math.min(...allPaints))}, ` +
      `max ${ms(Math.max(...allPaints))}`,
  );
  const times = presses.map((r) => r.ms);
  const work = presses.map((r) => r.workMs);
  const frames = presses.map((r) => r.frames);
  const firstFrame = presses.filter((r) => r.frames <= 1).length / presses.length;
  const p95 = percentile(times, 95);
  console.log(
    `j/k to the week change painted over ${presses.length} presses: p50 ${ms(percentile(times, 50))}, p95 ${ms(p95)}, ` +
      `max ${ms(Math.max(...times))} (target p95 ≤ ${ms(FRAME_MS)}: ${verdict(p95 <= FRAME_MS)})`,
  );
  console.log(
    `  the page's work (key to the new range in the DOM): p50 ${ms(percentile(work, 50))}, p95 ${ms(percentile(work, 95))}; ` +
      `frames after the key: p50 ${percentile(frames, 50)}, p95 ${percentile(frames, 95)}; painted on the first frame: ${(firstFrame * 100).toFixed(1)} %`,
  );
  const intervals = drag.intervals;
  const dragP95 = intervals.length ? percentile(intervals, 95) : NaN;
  console.log(
    `3-s drag of one block: ${intervals.length} frame intervals, p50 ${ms(percentile(intervals, 50))}, p95 ${ms(dragP95)}, ` +
      `max ${ms(Math.max(...intervals))}; longest task ${drag.longest > 0 ? ms(drag.longest) : 'none over 50 ms'} ` +
      `(target p95 ≤ ${ms(FRAME_MS)} and no task over 50 ms: ${verdict(dragP95 <= FRAME_MS && drag.longest <= 50)})`,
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

// The sampled self time of the page's functions, the largest first.
function profileSplit(profile) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const self = new Map();
  const deltas = profile.timeDeltas ?? [];
  profile.samples.forEach((id, i) => {
    const node = byId.get(id);
    const f = node.callFrame;
    const name = `${f.functionName || '(anonymous)'} ${f.url.split('/').pop()}:${f.lineNumber + 1}:${f.columnNumber + 1}`;
    self.set(name, (self.get(name) ?? 0) + (deltas[i + 1] ?? 0));
  });
  return [...self].sort((a, b) => b[1] - a[1]).slice(0, 25).map(([name, us]) => `\n    ${(us / 1000).toFixed(1)} ms ${name}`).join('');
}

// The self time of the renderer's main thread by kind, and the raster time of
// all threads, in ms over the traced span.
function traceSplit(events, fromMark) {
  const kind = (name) => {
    if (/^(FunctionCall|EvaluateScript|EventDispatch|TimerFire|FireAnimationFrame|FireIdleCallback|RunMicrotasks|V8\.|v8\.|MinorGC|MajorGC|BlinkGC|HandlePostMessage|ScheduledAction)/.test(name)) return 'scripting';
    if (/^(UpdateLayoutTree|RecalculateStyles|ScheduleStyleRecalculation|ParseAuthorStyleSheet)/.test(name)) return 'style';
    if (/^(Layout|UpdateLayout)$/.test(name)) return 'layout';
    if (/^(Paint|PrePaint|PaintImage|UpdateLayerTree|Layerize|CompositeLayers|Commit|LocalFrameView::RunPaintLifecyclePhase|PaintArtifactCompositor)/.test(name)) return 'paint';
    return 'other';
  };
  const threads = new Map();
  for (const e of events) if (e.ph === 'M' && e.name === 'thread_name') threads.set(`${e.pid}:${e.tid}`, e.args?.name);
  const byThread = new Map();
  let raster = 0;
  for (const e of events) {
    if (e.ph !== 'X' || typeof e.dur !== 'number') continue;
    if (e.name === 'RasterTask') raster += e.dur;
    const id = `${e.pid}:${e.tid}`;
    if (threads.get(id) !== 'CrRendererMain') continue;
    if (!byThread.has(id)) byThread.set(id, []);
    byThread.get(id).push(e);
  }
  let main = [...byThread.values()].sort((a, b) => b.length - a.length)[0] ?? [];
  const mark = fromMark && events.find((e) => e.name === fromMark);
  if (mark) main = main.filter((e) => e.ts >= mark.ts);
  main.sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const totals = { scripting: 0, style: 0, layout: 0, paint: 0, other: 0 };
  const stack = [];
  for (const e of main) {
    while (stack.length && stack.at(-1).ts + stack.at(-1).dur <= e.ts) stack.pop();
    const parent = stack.at(-1);
    if (parent) parent.self -= Math.min(e.dur, parent.ts + parent.dur - e.ts);
    const item = { ts: e.ts, dur: e.dur, self: e.dur, name: e.name };
    stack.push(item);
    e.item = item;
  }
  const names = new Map();
  for (const e of main) {
    totals[kind(e.name)] += Math.max(0, e.item.self);
    names.set(e.name, (names.get(e.name) ?? 0) + Math.max(0, e.item.self));
  }
  const top = [...names].sort((a, b) => b[1] - a[1]).slice(0, 8);
  const ms = (us) => `${(us / 1000).toFixed(0)} ms`;
  return `main thread scripting ${ms(totals.scripting)}, style ${ms(totals.style)}, layout ${ms(totals.layout)}, ` +
    `paint and compositing ${ms(totals.paint)}, other ${ms(totals.other)}; raster ${ms(raster)}\n  ` +
    `largest: ${top.map(([name, us]) => `${name} ${ms(us)}`).join(', ')}`;
}

async function until(what, check, timeoutMs = 60_000, everyMs = 50) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value !== null && value !== undefined && value !== false) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(everyMs);
  }
}

