#!/usr/bin/env node
// Where an end-to-end runner's processor time goes: runs a command, samples
// every process below it from /proc, and prints processor seconds per kind of
// process (Chromium's browser, renderers and GPU process, the Vitest workers,
// the preview server, the stand-in engine, WebKit's processes, Xvfb, ...),
// beside the wall time and the total that the kernel charged to the command.
//
//   node bench/e2e-cpu/e2e-cpu.mjs [--interval ms] [--threads] [--json file] -- <command> [args...]
//
// --threads also splits each kind by thread name (a renderer's main thread,
// its compositor and raster workers, V8's helpers, ...).
//
// Pin the command, not the sampler: `taskset -c 2,3` in front of the command
// after `--` gives a two-core figure while the sampler runs elsewhere.
// A process that ends between two samples loses at most one interval of its
// time in the table. The "kernel total" counts only what each parent reaped
// and waited for up to the command: Chromium's and WebKit's children are not
// among it, so the sampled sum is the figure to compare.
import { spawn } from 'node:child_process';
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';

const args = process.argv.slice(2);
let interval = 100;
let jsonOut;
let threads = false;
while (args.length && args[0] !== '--') {
  const flag = args.shift();
  if (flag === '--interval') interval = Number(args.shift());
  else if (flag === '--json') jsonOut = args.shift();
  else if (flag === '--threads') threads = true;
  else throw new Error(`unknown option ${flag}`);
}
args.shift();
if (!args.length) {
  console.error('usage: e2e-cpu.mjs [--interval ms] [--json file] -- <command> [args...]');
  process.exit(2);
}

const TICK = 100; // clock ticks per second on Linux
const PAGE = 4096;

// pid, parent pid, start time (pid and start together name one process),
// processor ticks spent, resident bytes.
function stat(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const close = text.lastIndexOf(')');
    const comm = text.slice(text.indexOf('(') + 1, close);
    const f = text.slice(close + 2).split(' ');
    return { pid, comm, ppid: Number(f[1]), ticks: Number(f[11]) + Number(f[12]), start: f[19], rss: Number(f[21]) * PAGE };
  } catch {
    return undefined;
  }
}

// Processor ticks per thread name of process `pid` (digits dropped, so a pool's threads add up).
function threadTicks(pid) {
  const out = new Map();
  let tids;
  try {
    tids = readdirSync(`/proc/${pid}/task`);
  } catch {
    return out;
  }
  for (const tid of tids) {
    try {
      const text = readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8');
      const close = text.lastIndexOf(')');
      const name = text.slice(text.indexOf('(') + 1, close).replace(/[\d/:.-]+$/, '').replace(/\d+/g, '#');
      const f = text.slice(close + 2).split(' ');
      out.set(`${tid}|${name}`, Number(f[11]) + Number(f[12]));
    } catch {
      // the thread ended
    }
  }
  return out;
}

function cmdline(pid) {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').filter(Boolean);
  } catch {
    return [];
  }
}

export function kind(comm, argv) {
  const line = argv.join(' ');
  const exe = argv[0] ?? '';
  if (/chrom(e|ium)/.test(exe) || comm === 'chromium' || comm === 'chrome') {
    const type = line.match(/--type=(\S+)/)?.[1];
    if (!type) return 'chromium browser';
    if (type === 'utility') return `chromium utility ${line.match(/--utility-sub-type=(\S+)/)?.[1] ?? ''}`.trim();
    return `chromium ${type}`;
  }
  if (comm === 'node' || /(^|\/)node$/.test(exe)) {
    if (/vitest.*(forks|workers)/.test(line) || /vitest\/dist\/workers/.test(line)) return 'node vitest worker';
    if (/vite(\.js)? preview/.test(line)) return 'node vite preview';
    if (/vitest/.test(line)) return 'node vitest main';
    if (/--test\b/.test(line)) return 'node desktop test';
    return `node ${line.slice(0, 60)}`;
  }
  if (comm.startsWith('WebKitWebProces')) return 'WebKitWebProcess';
  if (comm.startsWith('WebKitNetworkPr')) return 'WebKitNetworkProcess';
  return comm;
}

const root = spawn(args[0], args.slice(1), { stdio: 'inherit' });
const seen = new Map(); // "pid:start" -> {kind, ticks, peakRss}
const rootPid = root.pid;
const inTree = new Set([rootPid]);
let samples = 0;

function sample() {
  samples++;
  const all = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const s = stat(Number(name));
    if (s) all.push(s);
  }
  // Parents before children is not guaranteed: repeat until no new member.
  let grew = true;
  while (grew) {
    grew = false;
    for (const s of all) {
      if (!inTree.has(s.pid) && inTree.has(s.ppid)) {
        inTree.add(s.pid);
        grew = true;
      }
    }
  }
  for (const s of all) {
    if (!inTree.has(s.pid)) continue;
    const key = `${s.pid}:${s.start}`;
    let entry = seen.get(key);
    if (!entry) {
      entry = { kind: kind(s.comm, cmdline(s.pid)), comm: s.comm, ticks: 0, peakRss: 0, threads: new Map() };
      seen.set(key, entry);
    } else if (entry.kind === 'chromium zygote' || entry.kind === 'chromium browser' || entry.comm !== s.comm) {
      // A zygote's child takes its own command line a moment after the fork.
      entry.kind = kind(s.comm, cmdline(s.pid));
      entry.comm = s.comm;
    }
    if (threads) for (const [k, t] of threadTicks(s.pid)) entry.threads.set(k, Math.max(entry.threads.get(k) ?? 0, t));
    entry.ticks = Math.max(entry.ticks, s.ticks);
    entry.peakRss = Math.max(entry.peakRss, s.rss);
  }
}

const startedAt = Date.now();
const timer = setInterval(sample, interval);
sample();

root.on('exit', (code, signal) => {
  clearInterval(timer);
  const wall = (Date.now() - startedAt) / 1000;
  // What the kernel charged to this process's waited-for children (the whole tree, as each parent reaped its own).
  const self = readFileSync('/proc/self/stat', 'utf8');
  const f = self.slice(self.lastIndexOf(')') + 2).split(' ');
  const kernelTotal = (Number(f[13]) + Number(f[14])) / TICK;

  const byKind = new Map();
  const byThread = new Map();
  for (const e of seen.values()) {
    for (const [k, t] of e.threads) {
      const name = `${e.kind} / ${k.split('|')[1]}`;
      byThread.set(name, (byThread.get(name) ?? 0) + t / TICK);
    }
    const k = byKind.get(e.kind) ?? { kind: e.kind, seconds: 0, processes: 0, peakRss: 0 };
    k.seconds += e.ticks / TICK;
    k.processes++;
    k.peakRss = Math.max(k.peakRss, e.peakRss);
    byKind.set(e.kind, k);
  }
  const rows = [...byKind.values()].sort((a, b) => b.seconds - a.seconds);
  const sampled = rows.reduce((s, r) => s + r.seconds, 0);
  const out = [];
  out.push(`wall ${wall.toFixed(1)} s, kernel total ${kernelTotal.toFixed(1)} cpu-s, sampled ${sampled.toFixed(1)} cpu-s, exit ${code ?? signal}`);
  out.push('cpu-s\tshare\tprocs\tpeak MB\tkind');
  for (const r of rows) {
    if (r.seconds < 0.05) continue;
    out.push(`${r.seconds.toFixed(1)}\t${((100 * r.seconds) / sampled).toFixed(1)}%\t${r.processes}\t${(r.peakRss / 1e6).toFixed(0)}\t${r.kind}`);
  }
  if (threads) {
    out.push('cpu-s\tthread');
    for (const [name, secs] of [...byThread].sort((a, b) => b[1] - a[1])) if (secs >= 0.5) out.push(`${secs.toFixed(1)}\t${name}`);
  }
  console.error(out.join('\n'));
  if (jsonOut) writeFileSync(jsonOut, JSON.stringify({ wall, kernelTotal, sampled, samples, rows }, null, 1));
  process.exit(code ?? 1);
});
