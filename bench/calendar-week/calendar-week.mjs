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
//   QP_BENCH_PROFILE=1 prints the page's script time by function instead
//   (for the first load, from the live reply to its first paint).
import { startBench } from '../lib/browser.mjs';
import { FRAME_MS, frameCounts, ms, percentile, printLoad, sleep, until } from '../lib/common.mjs';
import { timeInput } from '../lib/instrument.mjs';
import { consoleProfile, profileSplit, startProfile, startTrace, traceSplit } from '../lib/trace.mjs';

const LOADS = Math.max(1, Number(process.env.QP_BENCH_LOADS ?? 10));
const PRESSES = Math.max(2, Number(process.env.QP_BENCH_PRESSES ?? 200));
const DRAG_MS = 3000;
const tracing = process.env.QP_BENCH_TRACE === '1';
const profiling = process.env.QP_BENCH_PROFILE === '1';
const traceFile = process.env.QP_BENCH_TRACE_FILE || null;

// Runs in the page before its scripts, after the page instrument: notes the
// arrival of the week's live reply, holds back the cached one when asked, and
// times that reply to the paint after the first and after the last of the
// week's blocks was added.
function weekLoad({ holdCached, profileReply }) {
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
          if (profileReply) console.profile('week live reply');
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
    const { afterPaint } = window.__qpBench;
    afterPaint((t) => (allPainted = t - from));
    if (firstPaint !== null) return;
    firstPaint = 'pending';
    afterPaint((t) => {
      firstPaint = t - from;
      if (profileReply) console.profileEnd('week live reply');
    });
  });
  addEventListener('DOMContentLoaded', () => blocks.observe(document.body, { subtree: true, childList: true }));

  window.__weekBench = {
    firstPaint: () => (typeof firstPaint === 'number' ? firstPaint : null),
    allPainted: () => ({ ms: allPainted, blocks: blockCount }),
  };
}

// Arms the timer for "j" or "k": done once the range in the toolbar changed.
function armRange() {
  const range = () => document.querySelector('[data-testid="week-range"]')?.textContent;
  const before = range();
  window.__qpBench.arm({ test: () => range() !== before, observe: { subtree: true, childList: true, characterData: true }, what: 'the week change' });
}

const bench = await startBench({ name: 'calendar-week', generate: ['--generate-events', 'week'], dist: process.env.QP_BENCH_DIST || null });
try {
  console.log(`store: ${bench.sidecar.generated.stdout.trim().replace(/^quillpost-sidecar: /, '')}`);
  const openWeek = async (holdCached, onPage, profileReply = false) => {
    // A page of its own context: a fresh renderer, code and caches cold. Frames
    // are counted from the start, and the paint is taken by a user-blocking
    // task, which runs as soon as the frame's rendering is done (a
    // message-channel task waits behind tasks queued before, often behind the
    // next frame too).
    const page = await bench.newPage({
      viewport: { width: 1400, height: 900 },
      instrument: { frames: true, paintTask: 'user-blocking' },
      init: [[weekLoad, { holdCached, profileReply }]],
    });
    await onPage?.(page);
    await page.goto(bench.url);
    await page.getByRole('main', { name: 'Mailbox' }).waitFor({ timeout: 60_000 });
    await page.locator('body').click({ position: { x: 5, y: 890 } });
    await page.keyboard.press('2');
    return page;
  };

  const firstPaints = [];
  const allPaints = [];
  for (let i = 0; i < LOADS; i++) {
    let stopTrace = null;
    let stopProfile = null;
    const page = await openWeek(true, async (fresh) => {
      if (i === 0 && tracing) stopTrace = await startTrace(bench.browser, fresh, { detail: !!traceFile });
      if (i === 0 && profiling) stopProfile = await consoleProfile(fresh);
    }, i === 0 && profiling);
    firstPaints.push(await until('the week painted', () => page.evaluate(() => window.__weekBench.firstPaint()), 60_000, 20));
    if (stopTrace) {
      const events = await stopTrace(traceFile && `${traceFile}-first-load.json`);
      console.log(`trace of the first load, from the live reply on: ${traceSplit(events, 'week live reply')}`);
    }
    if (stopProfile) console.log(`the first load from the live reply to its first paint, the page's script by function: ${profileSplit(await stopProfile())}`);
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
    await page.close();
  }

  const page = await openWeek(false);
  const columns = page.getByTestId('week-columns');
  await columns.locator('[data-block]').first().waitFor({ timeout: 60_000 });
  await sleep(1000);

  // Runs `run` under the profiler or a trace when asked, and prints where the time went.
  const traced = async (what, run) => {
    if (profiling) {
      const stopProfile = await startProfile(page);
      const value = await run();
      console.log(`${what}, the page's script by function: ${profileSplit(await stopProfile())}`);
      return value;
    }
    if (!tracing) return run();
    const stopTrace = await startTrace(bench.browser, page, { detail: !!traceFile });
    const value = await run();
    const events = await stopTrace(traceFile && `${traceFile}-${what.replace(/\W+/g, '-')}.json`);
    console.log(`${what}: ${traceSplit(events)}`);
    return value;
  };

  const presses = [];
  await traced('trace of the key presses', async () => {
    for (let i = 0; i < PRESSES; i++) presses.push(await timeInput(page, armRange, undefined, () => page.keyboard.press(i % 2 === 0 ? 'j' : 'k')));
  });
  await sleep(500);

  // A block in the middle of the crowd, held and moved about for 3 s.
  const block = columns.locator('[data-block]').nth(20);
  const box = await block.boundingBox();
  const x = box.x + box.width / 2;
  const y = box.y + Math.min(10, box.height / 2);
  await page.mouse.move(x, y);
  const drag = await traced('trace of the drag', async () => {
    await page.evaluate(() => window.__qpBench.startFrames());
    await page.mouse.down();
    const started = Date.now();
    for (let i = 0; Date.now() - started < DRAG_MS; i++) {
      const phase = (i % 120) / 120;
      await page.mouse.move(x + Math.sin(phase * 2 * Math.PI) * 250, y + Math.cos(phase * 2 * Math.PI) * 120);
      await sleep(16);
    }
    await page.keyboard.press('Escape');
    await page.mouse.up();
    return page.evaluate(() => window.__qpBench.stopFrames());
  });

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
  const frameWork = presses.map((r) => r.paintMs);
  const p95 = percentile(times, 95);
  // The key waits up to a frame for the next one to start, so the time to
  // the paint passes 16.7 ms whenever the frame's own work is not nil; the
  // frame count says whether the change made the first frame after the key.
  const framesP95 = percentile(presses.map((r) => r.frames), 95);
  console.log(
    `j/k to the week change painted over ${presses.length} presses: p50 ${ms(percentile(times, 50))}, p95 ${ms(p95)}, ` +
      `max ${ms(Math.max(...times))} (target p95 ≤ ${ms(FRAME_MS)}: ${verdict(p95 <= FRAME_MS)}; ` +
      `p95 within the first frame after the key: ${verdict(framesP95 <= 1)})`,
  );
  console.log(
    `  the page's work (key to the new range in the DOM): p50 ${ms(percentile(work, 50))}, p95 ${ms(percentile(work, 95))}; ` +
      `the painting frame's start to its paint: p50 ${ms(percentile(frameWork, 50))}, p95 ${ms(percentile(frameWork, 95))}; ` +
      frameCounts(presses),
  );
  const intervals = drag.frames;
  const dragP95 = intervals.length ? percentile(intervals, 95) : NaN;
  // A frame's time stamp wobbles by a tenth of a millisecond: an interval
  // over one and a half frames is a frame missed.
  const missed = intervals.filter((t) => t > 1.5 * FRAME_MS).length;
  console.log(
    `3-s drag of one block: ${intervals.length} frame intervals, p50 ${ms(percentile(intervals, 50))}, p95 ${ms(dragP95)}, ` +
      `max ${ms(Math.max(...intervals))}, ${missed} over one frame; longest task ${drag.longest > 0 ? ms(drag.longest) : 'none over 50 ms'} ` +
      // 60 fps held: at p95 the next frame came one refresh after the last
      // (16.7 ms give or take the stamp's wobble), and no long task.
      `(target p95 ≤ ${ms(FRAME_MS)}, one refresh, and no task over 50 ms: ` +
      `${verdict(dragP95 <= 1.5 * FRAME_MS && drag.longest <= 50)})`,
  );
  printLoad();
} finally {
  await bench.stop();
}
