#!/usr/bin/env node
// Start-up figures of the desktop program under Xvfb. Prints; asserts nothing.
//
//   first paint: from just before exec to the first frame the main window
//     draws after the start page finished loading and rendered two animation
//     frames of its own (the program prints that moment when QUILLPOST_BENCH=1).
//     One unmeasured warm-up start, then the median of 10 starts, all with the
//     same throwaway HOME and XDG directories (the warm case a user sees).
//   binary size: the program after `strip`.
//   resident memory: VmRSS of the shell process one second after first paint,
//     with the WebKit helper processes it started shown apart.
//
// Usage: node bench/startup/startup.mjs [build dir]   (default: $QP_BUILD_DIR, else build)
import { spawn, execFileSync } from 'node:child_process';
import { readFileSync, readdirSync, statSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(fileURLToPath(import.meta.url), '../../..');
process.env.QP_BUILD_DIR = resolve(process.argv[2] ?? process.env.QP_BUILD_DIR ?? join(root, 'build'));
const { Desktop, programPath, stopChild } = await import(join(root, 'tests/e2e/desktop.mjs'));

const RUNS = 10;
const MiB = 1024 * 1024;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

function rssKiB(pid) {
  try {
    const match = readFileSync(`/proc/${pid}/status`, 'utf8').match(/^VmRSS:\s+(\d+) kB/m);
    return match ? Number(match[1]) : 0;
  } catch {
    return 0;
  }
}

// The processes whose parent is `pid`, with their program names.
function children(pid) {
  const found = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid !== pid) continue;
      const argv0 = readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0')[0];
      found.push({ pid: Number(entry), name: basename(argv0) });
    } catch {
      // gone meanwhile
    }
  }
  return found;
}

// One start: resolves with the milliseconds to first paint and the memory figures.
function measureStart(desktop) {
  return new Promise((resolvePromise, reject) => {
    const started = process.hrtime.bigint(); // CLOCK_MONOTONIC, as the program's report
    const child = spawn(programPath(), [], {
      env: { ...desktop.env, QUILLPOST_BENCH: '1' },
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    let stderr = '';
    let done = false;
    const timer = setTimeout(() => finish(new Error(`no first paint within 60 s; stderr:\n${stderr}`)), 60_000);
    async function finish(error, figures) {
      if (done) return;
      done = true;
      clearTimeout(timer);
      await stopChild(child);
      if (error) reject(error);
      else resolvePromise(figures);
    }
    child.once('exit', (code) => finish(new Error(`the program ended (exit ${code}) before first paint:\n${stderr}`)));
    child.stderr.on('data', (chunk) => {
      stderr += chunk;
      const match = stderr.match(/^quillpost-bench first-paint (\d+)\.(\d{9})$/m);
      if (!match || done) return;
      const painted = BigInt(match[1]) * 1_000_000_000n + BigInt(match[2]);
      const ms = Number(painted - started) / 1e6;
      setTimeout(() => {
        const helpers = children(child.pid)
          .filter((c) => c.name.startsWith('WebKit'))
          .map((c) => ({ name: c.name, kib: rssKiB(c.pid) }));
        finish(null, { ms, shellKiB: rssKiB(child.pid), helpers });
      }, 1000);
    });
  });
}

function binarySizes() {
  const program = programPath();
  const scratch = mkdtempSync(join(tmpdir(), 'qp-bench-'));
  try {
    const stripped = join(scratch, 'quillpost');
    execFileSync('strip', ['-o', stripped, program]);
    return { built: statSync(program).size, stripped: statSync(stripped).size };
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
}

const desktop = await Desktop.start({ driver: false });
try {
  await measureStart(desktop); // warm-up: first start fills WebKit's caches
  const runs = [];
  for (let i = 0; i < RUNS; i++) runs.push(await measureStart(desktop));

  const times = runs.map((r) => r.ms);
  const shell = median(runs.map((r) => r.shellKiB)) / 1024;
  const helperNames = [...new Set(runs.flatMap((r) => r.helpers.map((h) => h.name)))].sort();
  const helperText = helperNames
    .map((name) => {
      const kib = median(runs.map((r) => r.helpers.filter((h) => h.name === name).reduce((n, h) => n + h.kib, 0)));
      return `${name} ${(kib / 1024).toFixed(1)} MiB`;
    })
    .join(', ');
  const size = binarySizes();

  console.log(`startup: exec to first paint of the start page, median of ${RUNS}: ${median(times).toFixed(0)} ms ` +
    `(min ${Math.min(...times).toFixed(0)}, max ${Math.max(...times).toFixed(0)})`);
  console.log(`startup: binary size ${(size.stripped / MiB).toFixed(2)} MiB stripped ` +
    `(${(size.built / MiB).toFixed(2)} MiB as built)`);
  console.log(`startup: resident memory with the page loaded, median: shell ${shell.toFixed(1)} MiB` +
    (helperText ? `; WebKit helpers: ${helperText}` : ''));
} finally {
  await desktop.stop();
}
