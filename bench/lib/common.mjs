// Small helpers the benchmarks share.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { loadavg } from 'node:os';
import { fileURLToPath } from 'node:url';

// One display frame at 60 Hz, the budget a frame's work has.
export const FRAME_MS = 1000 / 60;

export function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil((p / 100) * sorted.length) - 1))];
}

export function sleep(ms) {
  return new Promise((r) => setTimeout(r, ms));
}

export function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
  });
}

export async function until(what, check, timeoutMs = 60_000, everyMs = 50) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(everyMs);
  }
}

export const ms = (v) => `${v.toFixed(1)} ms`;

// The machine's load averages (1, 5 and 15 minutes), as "7.5 9.1 9.2".
export function loadAverages() {
  return loadavg()
    .map((l) => l.toFixed(1))
    .join(' ');
}

// The last line of each benchmark: a figure means little without the load it was taken under.
export function printLoad() {
  console.log(`load average while measuring: ${loadAverages()} on this machine`);
}

// Frame intervals and the longest task of a stretch the page recorded
// (startFrames/stopFrames of the page instrument), as one phrase.
export function frameSummary({ frames, longest }) {
  return (
    `${frames.length} frames, p50 ${ms(percentile(frames, 50))}, p95 ${ms(percentile(frames, 95))} (budget ${ms(FRAME_MS)}), ` +
    `longest task ${longest ? ms(longest) : 'none over 50 ms'}`
  );
}

// How many frames timed inputs took to paint (results of the page
// instrument's result()), and the share painted on the first frame.
export function frameCounts(results) {
  const frames = results.map((r) => r.frames);
  const first = results.filter((r) => r.frames <= 1).length / results.length;
  return (
    `frames after the key: p50 ${percentile(frames, 50)}, p95 ${percentile(frames, 95)}; ` +
    `painted on the first frame: ${(first * 100).toFixed(1)} %`
  );
}

// Node 20 has its WebSocket client behind a flag: runs the script again
// with it. True when the script should stop here (the child runs it).
export function rerunForWebSocket(scriptUrl) {
  if (typeof WebSocket !== 'undefined') return false;
  const child = spawn(process.execPath, ['--experimental-websocket', '--no-warnings', fileURLToPath(scriptUrl), ...process.argv.slice(2)], {
    stdio: 'inherit',
  });
  child.on('exit', (code) => process.exit(code ?? 1));
  return true;
}
