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
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { appDir, startSidecar } from '../lib/browser.mjs';
import { loadAverages, percentile, rerunForWebSocket } from '../lib/common.mjs';

if (!rerunForWebSocket(import.meta.url)) await run();

// Local midnight `days` calendar days from today.
function midnight(days) {
  const d = new Date();
  d.setHours(0, 0, 0, 0);
  d.setDate(d.getDate() + days);
  return d;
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
  const CALLS = Math.max(1, Number(process.env.QP_BENCH_CALLS ?? 1000));
  const sidecar = await startSidecar({ name: 'calendar-load', demo: 'empty', generate: ['--generate-events', 'year'] });
  try {
    console.log(`store: ${sidecar.generated.stdout.trim().replace(/^quillpost-sidecar: /, '')}`);
    console.log(`load average: ${loadAverages()}`);
    const client = await connect(sidecar.handshake);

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
        const p95 = percentile(times, 95);
        const verdict = range.target === null ? '' : `  (target ≤ ${range.target} ms at p95: ${p95 <= range.target ? 'met' : 'missed'})`;
        console.log(
          `${method} ${String(range.days).padStart(3)} days: ${events} events, ${(text.length / 1024).toFixed(0)} KiB; ` +
            `p50 ${percentile(times, 50).toFixed(2)} ms, p95 ${p95.toFixed(2)} ms over ${CALLS} calls${verdict}`,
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
        `p50 ${percentile(work, 50).toFixed(2)} ms, p95 ${percentile(work, 95).toFixed(2)} ms over ${work.length} runs`,
    );
  } finally {
    await sidecar.stop();
  }
}
