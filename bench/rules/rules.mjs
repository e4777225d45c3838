#!/usr/bin/env node
// Rules page figures in Chromium against the stand-in sidecar, with 500 rules
// made through `rules.create`. Prints; asserts nothing.
//
//   tab to list: a click on the "Rules" tab (from the General page) to the
//     list painted down to the bottom of the window (or to its last rule,
//     whichever comes first), p50 and p95 over the runs.
//   scrolling: the wheel over the list from its top to its bottom, in steps,
//     with the pointer resting on the rows so each row under it takes its
//     hover look: frame times p50/p95 and the longest task (long-task
//     entries, 50 ms and over; "none" when no task was that long).
//   switch: a click on a rule's switch to its new state painted, p50 and p95.
//
// "Painted" is the task after the next animation frame that follows the
// change entering the DOM (requestAnimationFrame, then a message-channel
// task), timed from the input event's time stamp.
// Targets: scrolling at p95 within one frame (16 ms) with no task over 50 ms;
// the switch painted within one frame.
//
// Usage: node bench/rules/rules.mjs [build dir]
//   (default: $QP_BUILD_DIR, else build). QP_BENCH_RUNS sets the runs (30).
//   The page is built afresh into a temporary directory.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { loadavg, tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { freePort, percentile, sleep, until } from '../lib/common.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '../..');
const appDir = join(root, 'app');
const requireApp = createRequire(join(appDir, 'package.json'));
const { chromium } = requireApp('playwright-core');

const RUNS = Math.max(1, Number(process.env.QP_BENCH_RUNS ?? 30));
const RULES = 500;
const FRAME_MS = 1000 / 60;
const CHROMIUM_ARGS = [
  '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync',
];

const buildDir = resolve(process.argv[2] ?? process.env.QP_BUILD_DIR ?? join(root, 'build'));
const sidecarBin = join(buildDir, 'quillpost-sidecar');
if (!existsSync(sidecarBin)) throw new Error(`${sidecarBin} is missing: build it first`);

// Runs in the page before its scripts: times an armed input event to the
// paint after the awaited change, and records frames and long tasks.
function instrument() {
  let armed = null;
  const check = () => {
    const s = armed;
    if (!s || s.input === null || s.changed !== null || !s.test()) return;
    s.changed = performance.now();
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        s.painted = performance.now();
        s.resolve();
      };
      channel.port2.postMessage(null);
    });
  };
  for (const type of ['pointerdown', 'keydown']) {
    addEventListener(
      type,
      (event) => {
        if (armed && armed.input === null) armed.input = event.timeStamp;
        queueMicrotask(check);
      },
      true,
    );
  }
  new MutationObserver(check).observe(document, { subtree: true, childList: true, attributes: true });
  let frames = null;
  let last = 0;
  const tick = (t) => {
    if (frames && last) frames.push(t - last);
    last = t;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  let longest = 0;
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) longest = Math.max(longest, e.duration);
  }).observe({ type: 'longtask', buffered: false });
  window.__rulesBench = {
    arm(kind, arg) {
      let resolve;
      const done = new Promise((r) => (resolve = r));
      // "view": lines in the DOM as far as the window's bottom edge, or all of them.
      const inView = () => {
        const lines = document.querySelectorAll(arg.selector);
        if (lines.length === 0) return false;
        if (lines.length >= arg.count) return true;
        let bottom = 0;
        for (const line of lines) bottom = Math.max(bottom, line.getBoundingClientRect().bottom);
        return bottom >= innerHeight;
      };
      const test =
        kind === 'view'
          ? inView
          : () => document.querySelector(arg.selector)?.getAttribute('aria-checked') === arg.value;
      armed = { test, input: null, changed: null, painted: null, resolve, done };
    },
    async result() {
      const s = armed;
      await Promise.race([s.done, new Promise((_, reject) => setTimeout(() => reject(new Error('never painted')), 20_000))]);
      armed = null;
      return { ms: s.painted - s.input, workMs: s.changed - s.input };
    },
    startFrames() {
      frames = [];
      last = 0;
      longest = 0;
    },
    stopFrames() {
      const out = { frames, longest };
      frames = null;
      return out;
    },
  };
}

// Sends each call over one WebSocket of the page's origin, in order.
async function rpcAll(page, calls) {
  return page.evaluate(async (list) => {
    const handshake = await (await fetch('/__handshake', { cache: 'no-store' })).json();
    const ws = new WebSocket(`ws://127.0.0.1:${handshake.port}`);
    const waiting = new Map();
    await new Promise((resolveOpen, reject) => {
      ws.onerror = () => reject(new Error('no WebSocket'));
      ws.onopen = () => ws.send(JSON.stringify({ type: 'hello', token: handshake.token }));
      ws.onmessage = (e) => {
        const frame = JSON.parse(String(e.data));
        if (frame.type === 'welcome') resolveOpen();
        const w = waiting.get(frame.id);
        if (!w) return;
        waiting.delete(frame.id);
        if (frame.type === 'rpc-result') w.resolve(frame.result);
        else if (frame.type === 'rpc-error') w.reject(new Error(frame.error?.message ?? frame.message ?? 'rpc-error'));
      };
    });
    const results = [];
    let id = 0;
    for (const { method, params } of list) {
      id++;
      results.push(
        await new Promise((resolveCall, reject) => {
          waiting.set(id, { resolve: resolveCall, reject });
          ws.send(JSON.stringify({ type: 'rpc', id, method, params }));
        }),
      );
    }
    ws.close();
    return results.length;
  }, calls);
}

const stops = [];
const dataDir = mkdtempSync(join(tmpdir(), 'qp-rules-bench-'));
const appDist = mkdtempSync(join(tmpdir(), 'qp-rules-bench-dist-'));
try {
  const env = { ...process.env, QUILLPOST_DATA_DIR: dataDir };
  delete env.QUILLPOST_DEMO;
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
  await page.getByRole('listbox', { name: 'Arrivals' }).getByRole('option').first().waitFor({ timeout: 60_000 });

  const actions = [{ markRead: true }, { star: true }, { archive: true }, { markRead: true, star: true }];
  const calls = [];
  for (let i = 0; i < RULES; i++) {
    const n = String(i + 1).padStart(3, '0');
    calls.push({
      method: 'rules.create',
      params: { name: `Rule ${n}`, query: `from:sender${n}@example.com`, mailbox: 'inbox', actions: actions[i % actions.length] },
    });
  }
  await rpcAll(page, calls);

  await page.keyboard.press('Control+Comma');
  await page.locator('#settings-general').waitFor({ timeout: 20_000 });
  const timed = async (kind, arg, act) => {
    await page.evaluate(({ kind, arg }) => window.__rulesBench.arm(kind, arg), { kind, arg });
    await act();
    return page.evaluate(() => window.__rulesBench.result());
  };
  const rulesTab = page.getByRole('tab', { name: 'Rules' });
  const generalTab = page.getByRole('tab', { name: 'General' });
  const lines = page.locator('[data-rule-line]');
  const tabRuns = [];
  for (let i = 0; i < RUNS; i++) {
    await generalTab.click();
    await until('the General page', async () => (await lines.count()) === 0);
    tabRuns.push(await timed('view', { selector: '[data-rule-line]', count: RULES }, () => rulesTab.click()));
    await until('the rules listed', async () => (await lines.count()) > 0);
  }

  // Scrolling: the pointer rests over the list's rows while the wheel turns.
  const first = lines.first();
  await first.scrollIntoViewIfNeeded();
  const box = await first.boundingBox();
  await page.mouse.move(box.x + box.width / 2, Math.min(700, box.y + 200));
  const scroller = await first.evaluateHandle((el) => {
    for (let node = el.parentElement; node; node = node.parentElement) {
      const style = getComputedStyle(node);
      if ((style.overflowY === 'auto' || style.overflowY === 'scroll') && node.scrollHeight > node.clientHeight) return node;
    }
    return document.scrollingElement;
  });
  await scroller.evaluate((el) => (el.scrollTop = 0));
  await sleep(300);
  await page.evaluate(() => window.__rulesBench.startFrames());
  for (let step = 0; step < 2000; step++) {
    await page.mouse.wheel(0, 120);
    await sleep(16);
    const atEnd = await scroller.evaluate((el) => el.scrollTop + el.clientHeight >= el.scrollHeight - 1);
    if (atEnd) break;
  }
  await sleep(200);
  const scroll = await page.evaluate(() => window.__rulesBench.stopFrames());
  if ((await page.locator('[aria-label="Rule 500 on"]').count()) === 0) throw new Error('the last rule is not shown at the end of the list');

  // The switch: one rule's, flipped back and forth.
  const switchOf = '[aria-label="Rule 250 on"]';
  // Lines away from the view may not be drawn: scroll down to it from the top.
  await scroller.evaluate((el) => (el.scrollTop = 0));
  await until('rule 250 listed', async () => {
    if ((await page.locator(switchOf).count()) > 0) return true;
    await scroller.evaluate((el) => (el.scrollTop += el.clientHeight / 2));
    return false;
  });
  await page.locator(switchOf).scrollIntoViewIfNeeded();
  const switchRuns = [];
  for (let i = 0; i < RUNS; i++) {
    const now = await page.locator(switchOf).getAttribute('aria-checked');
    const next = now === 'true' ? 'false' : 'true';
    switchRuns.push(await timed('switch', { selector: switchOf, value: next }, () => page.locator(switchOf).click()));
    await until('the answer settled', async () => (await page.locator(switchOf).getAttribute('aria-checked')) === next);
    await sleep(50);
  }

  const ms = (v) => `${v.toFixed(1)} ms`;
  const line = (name, results) => {
    const times = results.map((r) => r.ms);
    const work = results.map((r) => r.workMs);
    console.log(
      `${name} over ${results.length} runs: p50 ${ms(percentile(times, 50))}, p95 ${ms(percentile(times, 95))}, max ${ms(Math.max(...times))}; ` +
        `to the change in the DOM: p50 ${ms(percentile(work, 50))}, p95 ${ms(percentile(work, 95))}`,
    );
  };
  console.log(`${RULES} rules`);
  line('Rules tab click to the list painted', tabRuns);
  const frames = scroll.frames;
  console.log(
    `scrolling the list to its end with hover rows: ${frames.length} frames, p50 ${ms(percentile(frames, 50))}, ` +
      `p95 ${ms(percentile(frames, 95))} (budget ${ms(FRAME_MS)}), longest task ${scroll.longest ? ms(scroll.longest) : 'none over 50 ms'}`,
  );
  line("a rule's switch click to its new state painted", switchRuns);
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

