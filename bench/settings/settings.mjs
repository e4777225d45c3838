#!/usr/bin/env node
// Settings figures in Chromium against the stand-in sidecar and its demo
// store. Prints; asserts nothing.
//
//   open: Ctrl+, on the mailbox screen to the General page painted, p50 and
//     p95 over the runs (each open follows a close); the first open of the
//     page, after the Settings module was fetched ahead but before its code
//     ever ran, is printed apart.
//   tab change: an arrow key in the tab list to the next page painted,
//     General and Appearance in turn, p50 and p95 over the runs.
//
// Each time runs from the key event's time stamp. "Painted" is the task after
// the next animation frame that follows the page's heading entering the DOM
// (requestAnimationFrame, then a message-channel task). Also printed: the
// page's own work (key to the heading in the DOM) and the frames that ran
// after the key, the painting one included (1: the first frame after the key).
// Target: the page's work within one frame budget (16 ms) and painted on the
// first frame after the key at p95.
//
// Usage: node bench/settings/settings.mjs [build dir]
//   (default: $QP_BUILD_DIR, else build). QP_BENCH_RUNS sets the runs (200).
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

const RUNS = Math.max(1, Number(process.env.QP_BENCH_RUNS ?? 200));
const FRAME_MS = 1000 / 60;
const CHROMIUM_ARGS = [
  '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync',
];

const buildDir = resolve(process.argv[2] ?? process.env.QP_BUILD_DIR ?? join(root, 'build'));
const sidecarBin = join(buildDir, 'quillpost-sidecar');
if (!existsSync(sidecarBin)) throw new Error(`${sidecarBin} is missing: build it first`);

// Runs in the page before its scripts: times an armed key to the paint after
// the awaited element entered the DOM.
function instrument() {
  let armed = null;
  const tick = () => {
    if (armed && armed.key !== null && armed.painted === null) armed.frames++;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  addEventListener(
    'keydown',
    (event) => {
      if (armed && armed.key === null) armed.key = event.timeStamp;
    },
    true,
  );
  const observer = new MutationObserver(() => {
    const s = armed;
    if (!s || s.key === null || s.changed !== null || !document.querySelector(s.selector)) return;
    s.changed = performance.now();
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        s.painted = performance.now();
        s.resolve();
      };
      channel.port2.postMessage(null);
    });
  });
  observer.observe(document, { subtree: true, childList: true });
  window.__settingsBench = {
    arm(selector) {
      let resolve;
      const done = new Promise((r) => (resolve = r));
      armed = { selector, key: null, changed: null, painted: null, frames: 0, resolve, done };
    },
    async result() {
      const s = armed;
      await Promise.race([s.done, new Promise((_, reject) => setTimeout(() => reject(new Error(`${s.selector} never painted`)), 20_000))]);
      armed = null;
      return { ms: s.painted - s.key, workMs: s.changed - s.key, frames: s.frames };
    },
  };
}

const stops = [];
const dataDir = mkdtempSync(join(tmpdir(), 'qp-settings-bench-'));
const appDist = mkdtempSync(join(tmpdir(), 'qp-settings-bench-dist-'));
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
  // The screen fetches the Settings module ahead, 1.5 s after it mounts.
  await until('the Settings module fetched ahead', () =>
    page.evaluate(() => performance.getEntriesByType('resource').some((e) => /\/Settings-[^/]*\.js$/.test(e.name))),
  );
  await sleep(500);

  const general = '#settings-general';
  const settingsOpen = () => page.evaluate((s) => document.querySelector(s) !== null, general);
  const timed = async (selector, press) => {
    await page.evaluate((s) => window.__settingsBench.arm(s), selector);
    await press();
    return page.evaluate(() => window.__settingsBench.result());
  };
  const openSettings = () => timed(general, () => page.keyboard.press('Control+Comma'));
  const closeSettings = async () => {
    await page.keyboard.press('Control+Comma');
    await until('Settings closed', async () => !(await settingsOpen()));
  };

  const first = await openSettings();
  await closeSettings();
  const opens = [];
  for (let i = 0; i < RUNS; i++) {
    opens.push(await openSettings());
    await closeSettings();
  }

  await openSettings();
  await page.getByRole('tab', { name: 'General' }).focus();
  const tabs = [];
  for (let i = 0; i < RUNS; i++) {
    const down = i % 2 === 0;
    tabs.push(await timed(down ? '#settings-appearance' : general, () => page.keyboard.press(down ? 'ArrowDown' : 'ArrowUp')));
  }
  await closeSettings();

  const ms = (v) => `${v.toFixed(1)} ms`;
  const line = (name, results) => {
    const times = results.map((r) => r.ms);
    const work = results.map((r) => r.workMs);
    const frames = results.map((r) => r.frames);
    const firstFrame = results.filter((r) => r.frames <= 1).length / results.length;
    console.log(
      `${name} over ${results.length} runs: p50 ${ms(percentile(times, 50))}, p95 ${ms(percentile(times, 95))}, max ${ms(Math.max(...times))}`,
    );
    console.log(
      `  the page's work (key to the page in the DOM): p50 ${ms(percentile(work, 50))}, p95 ${ms(percentile(work, 95))} ` +
        `(budget ${ms(FRAME_MS)}); frames after the key: p50 ${percentile(frames, 50)}, p95 ${percentile(frames, 95)}; ` +
        `painted on the first frame: ${(firstFrame * 100).toFixed(1)} %`,
    );
  };
  console.log(
    `first open, module fetched ahead but cold: ${ms(first.ms)} to paint, ${ms(first.workMs)} of the page's work, ${first.frames} frame(s)`,
  );
  line('Ctrl+, to the General page painted', opens);
  line('arrow key in the tab list to the next page painted', tabs);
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

