// The browser benchmarks' start-up and tear-down: the stand-in sidecar on a
// data directory of its own, the page built afresh from the source as it
// stands and served by `vite preview`, and Chromium with the page
// instrument (instrument.mjs) in each page.
//
//   const bench = await startBench({ name: 'rules' });
//   try {
//     const page = await bench.newPage();
//     await page.goto(bench.url);
//     …
//   } finally {
//     await bench.stop();
//   }
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { freePort, until } from './common.mjs';
import { launchDevtoolsChromium } from './devtools.mjs';
import { pageInstrument } from './instrument.mjs';

export const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const appDir = join(root, 'app');
// Modules of the app's own dependencies (playwright-core, vite).
export const requireApp = createRequire(join(appDir, 'package.json'));
const viteBin = join(appDir, 'node_modules', 'vite', 'bin', 'vite.js');

export const CHROMIUM = '/usr/bin/chromium';
export const CHROMIUM_ARGS = [
  '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync',
];

// The sidecar of the build dir named by the first argument, else by
// $QP_BUILD_DIR, else build/.
export function sidecarBinary() {
  const buildDir = resolve(process.argv[2] ?? process.env.QP_BUILD_DIR ?? join(root, 'build'));
  const bin = join(buildDir, 'quillpost-sidecar');
  if (!existsSync(bin)) throw new Error(`${bin} is missing: build it first`);
  return bin;
}

// Runs `steps` in reverse order, each whatever the others did, and empties
// the list (a second stop has nothing left to do).
async function runStops(steps) {
  for (const step of steps.splice(0).reverse()) {
    try {
      await step();
    } catch {
      // already gone
    }
  }
}

function stopProcess(proc, signal, endInput) {
  if (proc.exitCode !== null || proc.signalCode !== null) return Promise.resolve();
  const exited = new Promise((r) => proc.once('exit', r));
  if (endInput) proc.stdin.end();
  else proc.kill(signal);
  // One that does not go within ten seconds is made to.
  let timer;
  const late = new Promise((r) => (timer = setTimeout(() => r(proc.kill('SIGKILL')), 10_000)));
  return Promise.race([exited, late]).finally(() => clearTimeout(timer));
}

// The stand-in sidecar on a fresh data directory.
//   name: names the directory (qp-<name>-…)
//   demo: QUILLPOST_DEMO for it ('empty': no sample data); unset by default,
//     which gives the demo store
//   generate: the arguments of a run that fills the store before the sidecar
//     starts (['--generate', '50000'], ['--generate-events', 'year'])
// Resolves with { dataDir, env (the sidecar's, for processes that find it
// through QUILLPOST_DATA_DIR), handshake ({ port, token }), generated
// ({ stdout, seconds } of the generating run, or null), stop() }.
export async function startSidecar({ name = 'bench', demo, generate = null } = {}) {
  const bin = sidecarBinary();
  const dataDir = mkdtempSync(join(tmpdir(), `qp-${name}-`));
  const env = { ...process.env, QUILLPOST_DATA_DIR: dataDir };
  if (demo === undefined) delete env.QUILLPOST_DEMO;
  else env.QUILLPOST_DEMO = demo;
  let proc = null;
  const stop = async () => {
    // The sidecar ends when its input does, once its store is closed.
    if (proc) await stopProcess(proc, 'SIGTERM', true);
    rmSync(dataDir, { recursive: true, force: true });
  };
  try {
    let generated = null;
    if (generate) {
      const started = Date.now();
      const gen = spawnSync(bin, generate, { env, encoding: 'utf8' });
      if (gen.status !== 0) throw new Error(`${generate[0]} failed:\n${gen.stdout}${gen.stderr}`);
      generated = { stdout: gen.stdout, seconds: (Date.now() - started) / 1000 };
    }
    proc = spawn(bin, [], { env, stdio: ['pipe', 'ignore', 'inherit'] });
    const handshake = await until('runtime.json', () => {
      if (proc.exitCode !== null) throw new Error(`the sidecar exited (${proc.exitCode})`);
      try {
        const value = JSON.parse(readFileSync(join(dataDir, 'runtime.json'), 'utf8'));
        return typeof value.port === 'number' ? value : undefined;
      } catch {
        return undefined; // not written yet
      }
    });
    return { dataDir, env, handshake, generated, stop };
  } catch (err) {
    await stop();
    throw err;
  }
}

// The page built from app/ into a fresh directory. `env`: the build's
// environment (VITE_… settings); `minify: false` keeps the names for profiles.
export function buildPage({ name = 'bench', env = process.env, minify = true } = {}) {
  const outDir = mkdtempSync(join(tmpdir(), `qp-${name}-dist-`));
  const args = [viteBin, 'build', '--outDir', outDir, '--emptyOutDir', ...(minify ? [] : ['--minify', 'false'])];
  const build = spawnSync(process.execPath, args, { cwd: appDir, env, encoding: 'utf8' });
  if (build.status !== 0) {
    rmSync(outDir, { recursive: true, force: true });
    throw new Error(`vite build failed:\n${build.stdout}${build.stderr}`);
  }
  return outDir;
}

// `vite preview` of a built page on a free port; `env` must name the
// sidecar's data directory, which its handshake reads.
export async function startPreview(outDir, env) {
  const port = await freePort();
  const args = [viteBin, 'preview', '--outDir', outDir, '--host', '127.0.0.1', '--port', String(port), '--strictPort'];
  const proc = spawn(process.execPath, args, { cwd: appDir, env, stdio: ['ignore', 'ignore', 'inherit'] });
  const stop = () => stopProcess(proc, 'SIGTERM', false);
  const url = `http://127.0.0.1:${port}/`;
  try {
    await until('vite preview', async () => {
      if (proc.exitCode !== null) throw new Error(`vite preview exited (${proc.exitCode})`);
      try {
        return (await fetch(url, { signal: AbortSignal.timeout(1000) })).ok;
      } catch {
        return false;
      }
    });
  } catch (err) {
    await stop();
    throw err;
  }
  return { url, stop };
}

// The sidecar, the page and Chromium. Options: those of startSidecar (name,
// demo, generate), and
//   buildEnv: more environment for the page's build
//   minify: false keeps the page's names
//   dist: a page built already (an app/dist), served as it is instead of a
//     fresh build, to set two builds side by side in one sitting
//   browser: 'playwright' (default), 'devtools' (Chromium over the DevTools
//     protocol, see devtools.mjs) or null (no browser)
// Resolves with {
//   url: the page's address,
//   sidecar: what startSidecar resolved with (dataDir, env, handshake, generated),
//   browser: the Playwright Browser, or the DevTools Chromium,
//   newPage(options): a page with the instrument in it, not yet navigated;
//   onStop(fn): fn runs at stop(), before what started earlier stops,
//   stop(): everything down and the temporary directories gone }.
export async function startBench(options = {}) {
  const { name = 'bench', buildEnv = {}, minify = true, dist = null, browser: kind = 'playwright' } = options;
  const steps = [];
  const stop = () => runStops(steps);
  try {
    const sidecar = await startSidecar(options);
    steps.push(sidecar.stop);
    let outDir = dist && resolve(dist);
    if (outDir) {
      if (!existsSync(join(outDir, 'index.html'))) throw new Error(`${outDir} holds no built page`);
    } else {
      outDir = buildPage({ name, env: { ...sidecar.env, ...buildEnv }, minify });
      steps.push(() => rmSync(outDir, { recursive: true, force: true }));
    }
    const preview = await startPreview(outDir, sidecar.env);
    steps.push(preview.stop);

    let browser = null;
    let newPage = () => Promise.reject(new Error('this benchmark started no browser'));
    if (kind === 'playwright') {
      const { chromium } = requireApp('playwright-core');
      browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS });
      steps.push(() => browser.close());
      newPage = (pageOptions) => newPlaywrightPage(browser, pageOptions);
    } else if (kind === 'devtools') {
      const profile = mkdtempSync(join(tmpdir(), `qp-${name}-chromium-`));
      steps.push(() => rmSync(profile, { recursive: true, force: true }));
      const args = [...CHROMIUM_ARGS, '--headless', '--force-prefers-reduced-motion', '--window-size=1280,800'];
      browser = await launchDevtoolsChromium({ profile, args });
      steps.push(() => browser.close());
      newPage = (pageOptions) => newDevtoolsPage(browser, pageOptions);
    }
    return { url: preview.url, sidecar, browser, newPage, onStop: (fn) => steps.push(fn), stop };
  } catch (err) {
    await stop();
    throw err;
  }
}

// Page options, for both kinds of browser:
//   viewport: { width, height } (1280 × 800 by default)
//   instrument: the page instrument's options ({ frames, paintTask }), or
//     false for a page without it
//   init: more scripts to run before the page's own, after the instrument:
//     functions, or [function, argument]
//   seenVersion: false leaves "What's new" to open, as on a fresh profile
//     (Playwright pages; by default it is marked as seen)
async function newPlaywrightPage(browser, { viewport = { width: 1280, height: 800 }, instrument = {}, init = [], seenVersion = true } = {}) {
  const page = await browser.newPage({ viewport, reducedMotion: 'reduce' });
  if (instrument) await page.addInitScript(pageInstrument, instrument);
  for (const script of init) {
    if (Array.isArray(script)) await page.addInitScript(script[0], script[1]);
    else await page.addInitScript(script);
  }
  if (seenVersion) await page.addInitScript(() => localStorage.setItem('quillpost.seenVersion', '9999.0.0'));
  return page;
}

// A DevTools tab in a renderer of its own, its Page and Runtime domains on.
async function newDevtoolsPage(chrome, { viewport = { width: 1280, height: 800 }, instrument = {}, init = [] } = {}) {
  const page = await chrome.openPage();
  await page.send('Page.enable');
  await page.send('Runtime.enable');
  if (instrument) await page.addInitScript(pageInstrument, instrument);
  for (const script of init) {
    if (Array.isArray(script)) await page.addInitScript(script[0], script[1]);
    else await page.addInitScript(script);
  }
  await page.send('Emulation.setDeviceMetricsOverride', { ...viewport, deviceScaleFactor: 1, mobile: false });
  return page;
}

// Sends the calls to the sidecar from the page, in order, over one
// connection of its own; resolves with their results. The page must be on
// the preview's origin (its handshake gives the sidecar's port and token).
export function sidecarCalls(page, calls) {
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
    try {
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
    } finally {
      ws.close();
    }
    return results;
  }, calls);
}

// One call to the sidecar from the page; resolves with its result.
export async function sidecarCall(page, method, params) {
  const [result] = await sidecarCalls(page, [{ method, params }]);
  return result;
}
