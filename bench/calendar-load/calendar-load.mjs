#!/usr/bin/env node
// Calendar loading figures against the stand-in sidecar. Prints; asserts
// nothing.
//
//   calendar.events and calendar.cached for 3 days (the day panel), 21 days
//   (the week view) and 365 days, from a store holding a year of generated
//   events (--generate-events year): p50 and p95 of the whole request over
//   QP_BENCH_CALLS calls each (1,000 by default), with the reply's size.
//   Targets: 21 days within 20 ms at p95, a year within 200 ms.
//   The page's work on the 21-day answer: parsing the reply and picking each
//   day's events with the calendar's own eventsInRange and dedupeEvents, as
//   the week view does, p50 and p95 over 200 runs.
//
// Usage: node bench/calendar-load/calendar-load.mjs [build dir]
//   (default: $QP_BUILD_DIR, else build).
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

if (typeof WebSocket === 'undefined') {
  // Node 20 has its WebSocket client behind a flag.
  const child = spawn(process.execPath, ['--experimental-websocket', '--no-warnings', fileURLToPath(import.meta.url), ...process.argv.slice(2)], {
    stdio: 'inherit',
  });
  child.on('exit', (code) => process.exit(code ?? 1));
} else {
  await run();
}

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(p * (sorted.length - 1)))];
}

// Local midnight `days` calendar days from today.
function midnight(days) {
  const d = new Date();
  d.setHours(0, 0, 0, 0);
  d.setDate(d.getDate() + days);
  return d;
}

async function waitForHandshake(dataDir, sidecar) {
  const deadline = Date.now() + 60_000;
  while (Date.now() < deadline) {
    if (sidecar.exitCode !== null) throw new Error(`the sidecar exited (${sidecar.exitCode})`);
    try {
      const value = JSON.parse(readFileSync(join(dataDir, 'runtime.json'), 'utf8'));
      if (typeof value.port === 'number') return value;
    } catch {
      // not written yet
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('the sidecar wrote no runtime.json within 60 s');
}

// One connection, one request at a time; resolves with the reply's text.
async function connect({ port, token }) {
  const ws = new WebSocket(`ws://127.0.0.1:${port}`);
  let waiting = null;
  ws.onmessage = (e) => {
    const w = waiting;
    waiting = null;
    w?.(String(e.data));
  };
  await new Promise((res, rej) => {
    ws.onopen = res;
    ws.onerror = () => rej(new Error('cannot connect to the sidecar'));
  });
  const next = () => new Promise((res) => (waiting = res));
  ws.send(JSON.stringify({ type: 'hello', token }));
  const welcome = JSON.parse(await next());
  if (welcome.type !== 'welcome') throw new Error(`no welcome: ${JSON.stringify(welcome)}`);
  let id = 0;
  return {
    async call(method, params) {
      const reply = next();
      ws.send(JSON.stringify({ type: 'rpc', id: ++id, method, params }));
      const text = await reply;
      if (!text.includes('"rpc-result"')) throw new Error(`${method} failed: ${text.slice(0, 200)}`);
      return text;
    },
    close: () => ws.close(),
  };
}

async function run() {
  const root = resolve(fileURLToPath(import.meta.url), '../../..');
  const buildDir = resolve(process.argv[2] ?? process.env.QP_BUILD_DIR ?? join(root, 'build'));
  const sidecarBin = join(buildDir, 'quillpost-sidecar');
  const appDir = join(root, 'app');
  const CALLS = Math.max(1, Number(process.env.QP_BENCH_CALLS ?? 1000));
  if (!existsSync(sidecarBin)) throw new Error(`${sidecarBin} is missing: build it first`);

  const dataDir = mkdtempSync(join(tmpdir(), 'qp-calendar-load-'));
  let sidecar = null;
  try {
    const env = { ...process.env, QUILLPOST_DATA_DIR: dataDir, QUILLPOST_DEMO: 'empty' };
    const gen = spawnSync(sidecarBin, ['--generate-events', 'year'], { env, encoding: 'utf8' });
    if (gen.status !== 0) throw new Error(`--generate-events failed:\n${gen.stdout}${gen.stderr}`);
    console.log(`store: ${gen.stdout.trim().replace(/^quillpost-sidecar: /, '')}`);
    console.log(`load average: ${loadavg().map((l) => l.toFixed(1)).join(' ')}`);

    sidecar = spawn(sidecarBin, [], { env, stdio: ['pipe', 'ignore', 'inherit'] });
    const client = await connect(await waitForHandshake(dataDir, sidecar));

    const ranges = [
      { days: 3, from: midnight(-1), target: null },
      { days: 21, from: midnight(-7), target: 20 },
      { days: 365, from: midnight(-182), target: 200 },
    ];
    let weekReply = null;
    for (const method of ['calendar.events', 'calendar.cached']) {
      for (const range of ranges) {
        const params = { from: range.from.toISOString(), days: range.days };
        for (let i = 0; i < 20; i++) await client.call(method, params); // warm-up
        const times = [];
        let text = '';
        for (let i = 0; i < CALLS; i++) {
          const start = performance.now();
          text = await client.call(method, params);
          times.push(performance.now() - start);
        }
        const events = JSON.parse(text).result.events.length;
        const p95 = percentile(times, 0.95);
        const verdict = range.target === null ? '' : `  (target ≤ ${range.target} ms at p95: ${p95 <= range.target ? 'met' : 'missed'})`;
        console.log(
          `${method} ${String(range.days).padStart(3)} days: ${events} events, ${(text.length / 1024).toFixed(0)} KiB; ` +
            `p50 ${percentile(times, 0.5).toFixed(2)} ms, p95 ${p95.toFixed(2)} ms over ${CALLS} calls${verdict}`,
        );
        if (method === 'calendar.events' && range.days === 21) weekReply = { text, from: range.from };
      }
    }
    client.close();

    // The page's own code, loaded the way Vite serves it.
    const { runnerImport } = await import(pathToFileURL(join(appDir, 'node_modules/vite/dist/node/index.js')).href);
    const { module: calendar } = await runnerImport(join(appDir, 'src/calendar/events.ts'), {
      root: appDir,
      configFile: false,
      logLevel: 'silent',
    });
    const dayStarts = Array.from({ length: 22 }, (_, i) => {
      const d = new Date(weekReply.from);
      d.setDate(d.getDate() + i);
      return d.getTime();
    });
    const work = [];
    let shown = 0;
    for (let run = 0; run < 220; run++) {
      const start = performance.now();
      const { events } = JSON.parse(weekReply.text).result;
      shown = 0;
      for (let day = 0; day < 21; day++) {
        shown += calendar.dedupeEvents(calendar.eventsInRange(events, dayStarts[day], dayStarts[day + 1])).length;
      }
      if (run >= 20) work.push(performance.now() - start);
    }
    console.log(
      `page work on the 21-day answer (parse, then each day's events deduplicated): ${shown} shown; ` +
        `p50 ${percentile(work, 0.5).toFixed(2)} ms, p95 ${percentile(work, 0.95).toFixed(2)} ms over ${work.length} runs`,
    );
  } finally {
    sidecar?.stdin.end();
    if (sidecar && sidecar.exitCode === null) await new Promise((r) => sidecar.once('exit', r));
    rmSync(dataDir, { recursive: true, force: true });
  }
}
