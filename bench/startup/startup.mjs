#!/usr/bin/env node
// What a user waits for when the program starts, next to a bare GTK +
// WebKitGTK window (bare_window.c) started the same way in the same run.
// Prints; asserts nothing.
//
// Each round starts, one after another and in a rotating order: the bare
// window; the bare window drawing (bare_window.c --draw: a shape of the
// plane's size drawn anew on a canvas each animation frame for 5.5 s, WebKit's
// compositing off as the program has it without a GPU); the program; the
// program again with a key pressed the moment the gate reports ready. Every
// start gets a fresh HOME and XDG directories (a first start's profile) on one
// virtual X screen. Figures, from just before exec, as median [min–max] over
// the rounds:
//   mapped        the window is mapped (X MapNotify seen by the window)
//   first frame   the page's first frame after its document is parsed
//   start screen  the first frame with the start screen in the document
//   ready         the gate's report (connected, and auth.status answered)
//   thread list   the first frame with thread rows, behind the start screen
//   mailbox       with the key pressed at ready: the first frame after the
//                 start screen is gone (its 700-ms fade starts at the key)
//   CPU, PSS, USS CPU seconds used, and PSS and USS held, by each process
//                 (shell, web, network, sidecar) at ready + 5 s; the bare
//                 window's "ready" is its first frame. PSS shares a library's
//                 pages among all processes mapping it, other programs on the
//                 machine included; USS counts the pages no other process maps.
//                 CPU also with the key pressed at ready: the flight's cost is
//                 the difference.
//                The shell's memory also by kind of mapping: heap (malloc and
//                 anonymous), GL (Mesa and LLVM), WebKit (its two libraries),
//                 other libraries, shared memory (frames passed from the web
//                 process), the program itself.
//   start CPU     CPU seconds used by the start screen's first frame (the bare
//                 window: by its first frame), by the shell and the web process
//   flight CPU    CPU seconds used in the 5.5 s from the start screen's first
//                 frame (the bare window: from its first frame, idle), and
//                 the frames the flight and the window drew meanwhile, and the
//                 window's pixels those frames redrew
// Then the program's size, stripped.
// Ratios are to the bare window: the median over rounds of each round's
// ratio, so both sides of a ratio ran under the same load. A second table
// sets the flight's and the whole start's CPU next to the drawing bare
// window's: what a flight drawn frame by frame costs WebKit at all, and what
// the program spends over that. CPU seconds are the steadier figure on a busy
// machine. Then a trace of one start: the median time of each step from exec,
// for finding waits that run one after another; marks the page makes with
// names starting "qp:" show in it too.
//
// Last measured on the shared 8-core machine (load average 10), 4 rounds, the
// program before and after the start-up fixes of December 2026 (Apple's system
// font names off the font stack on Linux, shell calls straight to the bridge,
// the start screen not waiting for the date patterns, the mailbox screen a
// chunk of its own), as medians from the document's start: start screen
// +661 → +332 ms, auth.status answered +849 → +547 ms, ready +1287 → +844 ms,
// thread list +1921 → +1312 ms; at load 6, 10 starts each: document at 1.2 s
// from exec, then start screen +385 → +256 ms, ready +767 → +664 ms, thread
// list +1117 → +950 ms. Exec → document (the shell and WebKit's own
// processes) swung by up to half a second between starts of one round on that
// machine, and the ratios to the bare window with it: ready 1.59× → 1.26× in
// one run (load 16–21), 1.44× → 1.76× in another; CPU s at ready + 5 s stayed
// at 2.3–2.9× and PSS at 1.0×. Later, load 18 falling to 7, 6 rounds, before
// and after the flight was drawn on a canvas and the window's theme set only on
// a change: CPU s at ready + 5 s 7.81 → 7.34 (2.41× → 2.27× the bare window,
// ranges 2.38–2.52× and 2.12–2.36×), of which in the flight 4.38 → 4.05 and
// by the start screen 3.46 → 3.11. What is left of the flight is WebKit's own
// work per frame without compositing (about 20 ms of processor time per frame
// at that load, for a box of some 80 × 60 pixels): a new shared-memory buffer
// made, mapped and unmapped in the web process and the shell each frame, the
// unmapping and the allocator's returned pages flushing other processors' TLBs.
// Then (December 15, load about 1.5, 7 rounds), with what lies under the start
// screen moved out of the window while it covers it: window pixels redrawn in
// the flight 13.1 → 3.3 Mpx, CPU s at ready + 5 s 2.57× the bare window
// (3.98 s), and 2.02× the bare window drawing (--draw), whose own flight took
// 2.9 ms of processor time per frame (shell 1.6, web 1.2) and its whole start
// 2.02 s, 1.39× the still bare window's: a flight drawn frame by frame at the
// display's rate costs WebKit without compositing about 0.6 s on this machine
// before the page does anything. What is left is the web process's page load
// (2.41 s against the drawing window's 0.80 s: the mailbox loaded and drawn
// behind the start screen, its scripts compiled, and the flight's frames
// costing about a millisecond more each than the bare window's).
// Then (load under 1, 7 rounds, side by side with the engine's own thresholds
// given in the environment) with the page's script engine compiling later
// (src/platform/gtk/script_engine_tuning.h): CPU s at ready + 5 s 3.80 → 3.42
// (2.48× → 2.27× the bare window), the web process's PSS 153 → 145 MiB. The
// engine's compiler threads had used about a third of a second in the first
// two seconds on code the start runs a handful of times. With a flight frame
// that makes no objects besides (its script 0.46 → 0.39 ms a frame), 7 rounds:
// 3.54 s, 2.39× [2.03–2.52] the still bare window and 1.90× the drawing one.
// Of what the web process then uses over the drawing window (2.01 s against
// 0.83 s), the mailbox screen's first render is one task of about 0.2 s of
// script, and each flight frame costs the web process about half as much
// again as the drawing window's (0.1–0.17 s a second against 0.07–0.11 s in
// single starts).
//
// Usage: node bench/startup/startup.mjs [--runs N] [--build DIR] [--no-key]
//          [--variant NAME=PROGRAM[,VAR=VALUE...]]...
// --no-key leaves out the starts with a key pressed (no mailbox figure).
// Variants are measured in place of the program, each like it and in the same
// rounds, e.g. --variant nocompositing=build/quillpost,WEBKIT_DISABLE_COMPOSITING_MODE=1
// (a program elsewhere needs its quillpost-sidecar next to it).
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

const here = resolve(fileURLToPath(import.meta.url), '..');
const root = resolve(here, '../..');

const { values: options } = parseArgs({
  options: {
    runs: { type: 'string', default: '7' },
    build: { type: 'string' },
    variant: { type: 'string', multiple: true, default: [] },
    'no-key': { type: 'boolean', default: false },
  },
});
const RUNS = Number(options.runs);
const buildDir = resolve(options.build ?? process.env.QP_BUILD_DIR ?? join(root, 'build'));
process.env.QP_BUILD_DIR = buildDir;
const { Desktop, stopChild } = await import(join(root, 'tests/e2e/desktop.mjs'));

const SETTLE_MS = 5000; // after ready, before CPU and memory are read
const FLIGHT_MS = 5500; // the start screen's flight
const START_TIMEOUT_MS = 60_000;
const TICK_MS = 10; // USER_HZ = 100 on Linux
const MiB = 1024;

// ---------------------------------------------------------------- what runs

const bareProgram = join(buildDir, 'bench/startup/startup_bare_window');
const variants = options.variant.length ? [] : [{ name: 'quillpost', program: join(buildDir, 'quillpost'), env: {} }];
for (const text of options.variant) {
  const [name, rest] = text.split(/=(.*)/s);
  const [program, ...assignments] = rest.split(',');
  variants.push({
    name,
    program: resolve(program),
    env: Object.fromEntries(assignments.map((a) => a.split(/=(.*)/s).slice(0, 2))),
  });
}
for (const p of [bareProgram, ...variants.map((v) => v.program)])
  if (!existsSync(p)) throw new Error(`${p} does not exist; build it first`);

const scratch = mkdtempSync(join(tmpdir(), 'qp-bench-startup-'));
const probeSource = readFileSync(join(here, 'probe.js'), 'utf8');
function probeFile(config) {
  const path = join(scratch, `probe-${Object.keys(config).join('-') || 'plain'}.js`);
  writeFileSync(path, `const probeConfig = ${JSON.stringify(config)};\n${probeSource}`);
  return path;
}
const plainProbe = probeFile({});
const keyProbe = probeFile({ pressKeyAtReady: true });

// ---------------------------------------------------------------- processes

function readStat(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  // fields[0] is field 3 of proc(5)
  return { ppid: Number(fields[1]), utime: Number(fields[11]), stime: Number(fields[12]), start: Number(fields[19]) };
}

// PSS and USS (the pages no other process maps) in KiB.
function memoryKiB(pid) {
  const text = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  const field = (name) => Number(text.match(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm'))?.[1] ?? 0);
  return { pss: field('Pss'), uss: field('Private_Clean') + field('Private_Dirty') };
}

// What the shell's memory is, by kind of mapping: PSS and USS in KiB.
const KINDS = ['heap', 'GL', 'WebKit', 'other libraries', 'shared memory', 'program'];
function kindOf(mapping, program) {
  if (mapping === '' || mapping === '[heap]' || mapping.startsWith('[anon')) return 'heap';
  if (/memfd:|\/SYSV|\/dev\/shm\//.test(mapping)) return 'shared memory';
  if (/libLLVM|\/dri\/|libGL|libEGL|libgbm|libglapi|libdrm|libepoxy|libz3/.test(mapping)) return 'GL';
  if (/libwebkit2gtk|libjavascriptcoregtk/.test(mapping)) return 'WebKit';
  if (mapping === program) return 'program';
  if (mapping.startsWith('/')) return 'other libraries';
  return 'heap';
}
function memoryByKind(pid) {
  const program = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0];
  const kinds = Object.fromEntries(KINDS.map((k) => [k, { pss: 0, uss: 0 }]));
  let slot = null;
  for (const line of readFileSync(`/proc/${pid}/smaps`, 'utf8').split('\n')) {
    const head = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$/.exec(line);
    if (head) {
      slot = kinds[kindOf(head[1], program)];
      continue;
    }
    const field = /^(Pss|Private_Clean|Private_Dirty):\s+(\d+) kB/.exec(line);
    if (field && slot) slot[field[1] === 'Pss' ? 'pss' : 'uss'] += Number(field[2]);
  }
  return kinds;
}

function role(pid, rootPid) {
  if (pid === rootPid) return 'shell';
  const argv0 = basename(readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0]);
  if (argv0 === 'WebKitWebProcess') return 'web';
  if (argv0 === 'WebKitNetworkProcess') return 'network';
  if (argv0 === 'quillpost-sidecar') return 'sidecar';
  return 'other';
}

// CPU seconds and PSS (KiB) of `rootPid` and everything below it, by role;
// and when each process started, in ms after the root process.
function sampleTree(rootPid) {
  const parents = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      parents.set(Number(entry), readStat(entry).ppid);
    } catch {
      // gone meanwhile
    }
  }
  const tree = [rootPid];
  for (let i = 0; i < tree.length; i++)
    for (const [pid, ppid] of parents) if (ppid === tree[i]) tree.push(pid);
  const byRole = {};
  const started = {};
  let rootStart = null;
  for (const pid of tree) {
    try {
      const stat = readStat(pid);
      const name = role(pid, rootPid);
      const slot = (byRole[name] ??= { cpu: 0, pss: 0, uss: 0 });
      const memory = memoryKiB(pid);
      slot.cpu += ((stat.utime + stat.stime) * TICK_MS) / 1000;
      slot.pss += memory.pss;
      slot.uss += memory.uss;
      if (name === 'shell') slot.kinds = memoryByKind(pid);
      rootStart ??= stat.start;
      if (name !== 'shell' && name !== 'other') started[`${name} process started`] ??= (stat.start - rootStart) * TICK_MS;
    } catch {
      // gone meanwhile
    }
  }
  return { byRole, started };
}

// ---------------------------------------------------------------- one start

function freshProfile(desktop) {
  const dir = mkdtempSync(join(scratch, 'profile-'));
  const env = {
    HOME: join(dir, 'home'),
    XDG_DATA_HOME: join(dir, 'data'),
    XDG_CONFIG_HOME: join(dir, 'config'),
    XDG_CACHE_HOME: join(dir, 'cache'),
    XDG_RUNTIME_DIR: join(dir, 'runtime'),
  };
  for (const d of Object.values(env)) mkdirSync(d, { mode: 0o700 });
  // Mesa's shader cache is the machine's, not the profile's: warm, as on a desktop.
  return { dir, env: { ...desktop.env, ...env, MESA_SHADER_CACHE_DIR: join(scratch, 'mesa-shader-cache') } };
}

// Starts `program`; resolves with its moments (ms after exec) and, unless the
// key is pressed, the processes' figures: `processes` at ready + 5 s, and
// `flight` over the 5.5 s from the start screen's first frame on.
function measureStart(desktop, { program, args = [], env = {}, bare = false, key = false }) {
  const profile = freshProfile(desktop);
  const drawing = args.includes('--draw');
  return new Promise((resolvePromise, reject) => {
    const t0 = performance.timeOrigin + performance.now();
    const child = spawn(program, args, {
      env: { ...profile.env, ...env, QUILLPOST_BENCH_PROBE: key ? keyProbe : plainProbe },
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    const moments = {};
    const samples = {};
    const timers = [];
    let stderr = '';
    let pending = '';
    let done = false;
    timers.push(setTimeout(() => finish(new Error(`no figures within ${START_TIMEOUT_MS / 1000} s; stderr:\n${stderr.slice(-2000)}`)), START_TIMEOUT_MS));
    async function finish(error) {
      if (done) return;
      done = true;
      timers.forEach(clearTimeout);
      await stopChild(child);
      // The web and network processes may still be writing as they end: what
      // is left goes with the scratch directory at the end.
      try {
        rmSync(profile.dir, { recursive: true, force: true, maxRetries: 10 });
      } catch {
        // removed at the end
      }
      if (error) return reject(error);
      const cpuBetween = (a, b) =>
        Object.fromEntries(ROLES.map((r) => [r, { cpu: (b?.[r]?.cpu ?? 0) - (a?.[r]?.cpu ?? 0), pss: b?.[r]?.pss ?? 0 }]));
      resolvePromise({
        moments,
        processes: samples.settled ?? null,
        atStartScreen: samples.flightStart ?? null,
        flight: samples.flightEnd ? cpuBetween(samples.flightStart, samples.flightEnd) : null,
      });
    }
    // Reads the processes `after` ms after moment `name`.
    const plan = key
      ? [['settled', 'ready', SETTLE_MS]]
      : [
          ['settled', bare ? 'first-frame' : 'ready', SETTLE_MS],
          ['flightStart', bare ? 'first-frame' : 'start-screen', 0],
          ['flightEnd', bare ? 'first-frame' : 'start-screen', FLIGHT_MS],
        ];
    const complete = () =>
      key
        ? 'mailbox' in moments && 'settled' in samples
        : plan.every(([sample]) => sample in samples) &&
          (bare || ('thread-list' in moments && 'ready+5s' in moments)) &&
          // A flight's frames are counted once it has ended, a little after
          // the sample at its end; the still bare window has none.
          ((bare && !drawing) || '#flight frames' in moments);
    child.once('exit', (code) => finish(new Error(`${basename(program)} ended (exit ${code}) during the start:\n${stderr.slice(-2000)}`)));
    child.stderr.on('data', (chunk) => {
      stderr += chunk;
      pending += chunk;
      const lines = pending.split('\n');
      pending = lines.pop();
      for (const line of lines) {
        const m = /^quillpost-bench (.+) (\d+(?:\.\d+)?)$/.exec(line);
        if (!m || m[1] in moments) continue;
        moments[m[1]] = m[1].startsWith('#') ? Number(m[2]) : Number(m[2]) - t0;
        for (const [sample, name, after] of plan) {
          if (name !== m[1]) continue;
          const wait = Math.max(0, moments[name] + after - (performance.timeOrigin + performance.now() - t0));
          timers.push(
            setTimeout(() => {
              const { byRole, started } = sampleTree(child.pid);
              samples[sample] = byRole;
              if (sample === 'settled') Object.assign(moments, started);
              if (complete()) finish(null);
            }, wait),
          );
        }
      }
      if (complete()) finish(null);
    });
  });
}

// ---------------------------------------------------------------- figures

function median(values) {
  const sorted = values.filter((v) => Number.isFinite(v)).sort((a, b) => a - b);
  if (!sorted.length) return NaN;
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

function spread(values, digits, unit = '') {
  const finite = values.filter((v) => Number.isFinite(v));
  if (!finite.length) return '–';
  const f = (v) => v.toFixed(digits);
  return `${f(median(finite))}${unit} [${f(Math.min(...finite))}–${f(Math.max(...finite))}]`;
}

const ROLES = ['shell', 'web', 'network', 'sidecar', 'other'];
const cpuOf = (r, name) => (name === 'all' ? ROLES.reduce((n, k) => n + (r.processes?.[k]?.cpu ?? 0), 0) : r.processes?.[name]?.cpu ?? NaN);
const drawn = (r, name) => r.moments[`#drawn@${name}`];
const flightCpu = (r, name) => cpuOf({ processes: r.flight }, name);
const startCpu = (r, name) => cpuOf({ processes: r.atStartScreen }, name);
const memoryOf = (field) => (r, name) =>
  (name === 'all' ? ROLES.reduce((n, k) => n + (r.processes?.[k]?.[field] ?? 0), 0) : r.processes?.[name]?.[field] ?? NaN) / MiB;
const pssOf = memoryOf('pss');
const shellKind = (field, kind) => (r) => (r.processes?.shell?.kinds?.[kind]?.[field] ?? NaN) / MiB;
const ussOf = memoryOf('uss');

function report(rounds) {
  // The flight's and the settled start's CPU, and the flight's frames, also
  // set next to the bare window drawing (with its frames as reference).
  const framesOf = (x) => x.moments['#flight frames'];
  const perFrame = (x) => (flightCpu(x, 'all') * 1000) / framesOf(x);
  const flightRows = [
    ['CPU s in the flight', 's', 2, (r) => flightCpu(r.plain, 'all'), (b) => flightCpu(b, 'all')],
    ...ROLES.slice(0, 2).map((name) => [`  ${name}`, 's', 2, (r) => flightCpu(r.plain, name), (b) => flightCpu(b, name)]),
  ];
  const framesRow = ['flight frames drawn', '', 0, (r) => framesOf(r.plain)];
  const perFrameRow = ['CPU ms per flight frame', 'ms', 1, (r) => perFrame(r.plain)];
  const settledRows = [
    ['CPU s at ready+5s', 's', 2, (r) => cpuOf(r.plain, 'all'), (b) => cpuOf(b, 'all')],
    ...ROLES.slice(0, 4).map((name) => [`  ${name}`, 's', 2, (r) => cpuOf(r.plain, name), (b) => cpuOf(b, name)]),
  ];
  const rows = [
    ['mapped', 'ms', 0, (r) => r.plain.moments.mapped, (b) => b.moments.mapped],
    ['first frame', 'ms', 0, (r) => r.plain.moments['first-frame'], (b) => b.moments['first-frame']],
    ['start screen', 'ms', 0, (r) => r.plain.moments['start-screen'], (b) => b.moments['first-frame']],
    ['ready', 'ms', 0, (r) => r.plain.moments.ready, (b) => b.moments['first-frame']],
    ['thread list', 'ms', 0, (r) => r.plain.moments['thread-list'], null],
    ['mailbox (key at ready)', 'ms', 0, (r) => r.key?.moments.mailbox, null],
    ['CPU s at the start screen', 's', 2, (r) => startCpu(r.plain, 'all'), (b) => startCpu(b, 'all')],
    ...ROLES.slice(0, 2).map((name) => [`  ${name}`, 's', 2, (r) => startCpu(r.plain, name), (b) => startCpu(b, name)]),
    ...flightRows,
    [...framesRow, null],
    ['window frames in the flight', '', 0, (r) => drawn(r.plain, 'flight-end') - drawn(r.plain, 'start-screen'), null],
    ['window Mpixels drawn in the flight', 'Mpx', 1, (r) => (r.plain.moments['#pixels@flight-end'] - r.plain.moments['#pixels@start-screen']) / 1e6, null],
    ['window frames, flight end to ready+5s', '', 0, (r) => drawn(r.plain, 'ready+5s') - drawn(r.plain, 'flight-end'), null],
    [...perFrameRow, null],
    ...settledRows,
    ['  with the key at ready', 's', 2, (r) => (r.key ? cpuOf(r.key, 'all') : NaN), (b) => cpuOf(b, 'all')],
    ...ROLES.slice(0, 2).map((name) => [`    ${name}`, 's', 2, (r) => (r.key ? cpuOf(r.key, name) : NaN), (b) => cpuOf(b, name)]),
    ['PSS MiB at ready+5s', 'MiB', 1, (r) => pssOf(r.plain, 'all'), (b) => pssOf(b, 'all')],
    ...ROLES.slice(0, 4).map((name) => [`  ${name}`, 'MiB', 1, (r) => pssOf(r.plain, name), (b) => pssOf(b, name)]),
    ['USS MiB at ready+5s', 'MiB', 1, (r) => ussOf(r.plain, 'all'), (b) => ussOf(b, 'all')],
    ...ROLES.slice(0, 4).map((name) => [`  ${name}`, 'MiB', 1, (r) => ussOf(r.plain, name), (b) => ussOf(b, name)]),
    ...['pss', 'uss'].flatMap((field) => [
      [`the shell's ${field.toUpperCase()} by kind`, '', 0, () => NaN, null],
      ...KINDS.map((kind) => [`  ${kind}`, 'MiB', 1, (r) => shellKind(field, kind)(r.plain), shellKind(field, kind)]),
    ]),
  ];
  // Next to the bare window drawing on a canvas each frame: what is left over
  // that floor once a flight is drawn frame by frame at all.
  const drawingRows = [...flightRows, [...framesRow, framesOf], [...perFrameRow, perFrame], ...settledRows];
  const table = (v, reference, referenceName, tableRows) => {
    console.log(`${'figure'.padEnd(40)}${v.name.padEnd(26)}${referenceName.padEnd(26)}ratio`);
    for (const [label, unit, digits, ofRun, ofBare] of tableRows) {
      const mine = rounds.map((r) => ofRun(r[v.name]));
      const base = ofBare ? reference.map(ofBare) : [];
      const ratios = ofBare ? mine.map((m, i) => m / base[i]) : [];
      console.log(
        label.padEnd(40) +
          spread(mine, digits, ` ${unit}`).padEnd(26) +
          (ofBare ? spread(base, digits, ` ${unit}`) : '').padEnd(26) +
          (ofBare ? spread(ratios, 2, '×') : ''),
      );
    }
  };
  const bare = rounds.map((r) => r.bare);
  console.log(`\nstartup: ${rounds.length} rounds, medians [min–max], times from exec`);
  for (const v of variants) {
    console.log(`\n${v.name} (${v.program}${Object.keys(v.env).length ? ' with ' + JSON.stringify(v.env) : ''})`);
    table(v, bare, 'bare window', rows);
    console.log(`\n${v.name} next to the bare window drawing a shape on a canvas each frame for 5.5 s (--draw)`);
    table(v, rounds.map((r) => r.drawing), 'bare window drawing', drawingRows);
    console.log(`trace of a start (median ms from exec): ${trace(rounds.map((r) => r[v.name].plain.moments))}`);
  }
  console.log(`\ntrace of the bare window's start: ${trace(bare.map((b) => b.moments))}`);
  console.log(`\nbinary size: ${variants.map((v) => binarySize(v.program)).join('; ')}`);
}

// The program's size as built and after `strip`.
function binarySize(program) {
  const stripped = join(scratch, 'stripped');
  execFileSync('strip', ['-o', stripped, program]);
  return `${basename(program)}: ${(statSync(stripped).size / 2 ** 20).toFixed(2)} MiB stripped (${(statSync(program).size / 2 ** 20).toFixed(2)} MiB as built)`;
}

// Every step's median time, in order.
function trace(momentsOfRounds) {
  const names = new Set(momentsOfRounds.flatMap((m) => Object.keys(m).filter((name) => !name.startsWith('#'))));
  return [...names]
    .map((name) => ({ name, ms: median(momentsOfRounds.map((m) => m[name])) }))
    .sort((a, b) => a.ms - b.ms)
    .map((s) => `${s.name} ${s.ms.toFixed(0)}`)
    .join(' · ');
}

// ---------------------------------------------------------------- the run

// The start screen flies its plane: the desktop's animations on (each start also has a
// profile of its own, whose GTK settings leave them on).
const desktop = await Desktop.start({ driver: false, motion: true });
try {
  // Warm-up: the libraries into the page cache, Mesa's shader cache filled.
  await measureStart(desktop, { program: bareProgram, bare: true });
  for (const v of variants) await measureStart(desktop, { program: v.program, env: v.env });

  const rounds = [];
  for (let i = 0; i < RUNS; i++) {
    const jobs = [
      ['bare', () => measureStart(desktop, { program: bareProgram, bare: true })],
      ['drawing', () => measureStart(desktop, { program: bareProgram, args: ['--draw'], bare: true })],
    ];
    for (const v of variants) {
      jobs.push([`${v.name}.plain`, () => measureStart(desktop, { program: v.program, env: v.env })]);
      if (!options['no-key'])
        jobs.push([`${v.name}.key`, () => measureStart(desktop, { program: v.program, env: v.env, key: true })]);
    }
    const round = {};
    for (let j = 0; j < jobs.length; j++) {
      const [name, start] = jobs[(i + j) % jobs.length];
      const figures = await start();
      const [variant, kind] = name.split('.');
      if (kind) (round[variant] ??= {})[kind] = figures;
      else round[variant] = figures;
    }
    rounds.push(round);
    process.stderr.write(`startup: round ${i + 1} of ${RUNS} done\n`);
  }
  report(rounds);
} finally {
  await desktop.stop();
  rmSync(scratch, { recursive: true, force: true, maxRetries: 10 });
}
