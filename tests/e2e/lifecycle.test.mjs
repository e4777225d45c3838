// The real program's start and end as a user meets them: its window fits the
// screen, and neither a termination signal nor a failed set-up leaves GLib's
// complaints on standard error.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, copyFileSync, existsSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { Desktop, poll, programPath } from './desktop.mjs';

let desktop;

before(async () => {
  desktop = await Desktop.start({ driver: false });
});

after(async () => {
  await desktop?.stop();
});

// Settles within `ms`, or rejects saying what it waited for.
function within(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out waiting for ${what}`)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

const complaints = (stderr) => stderr.split('\n').filter((line) => /CRITICAL|WARNING/.test(line));

test('the main window fits the screen, and SIGTERM ends the program without complaints', async () => {
  const run = desktop.spawnProgram();
  // Running in full: the window is up and the sidecar has said where it listens.
  const [main] = await poll(async () => {
    const windows = await desktop.viewableWindows('Quillpost');
    return windows.length === 1 && windows;
  }, { timeout: 60_000, what: 'the main window' });
  await poll(() => existsSync(join(desktop.appDataDir, 'runtime.json')), { timeout: 60_000, what: 'the sidecar' });

  // 1280 × 820 is asked for; the screen is 1280 × 800, so every edge stays on it.
  const box = await desktop.windowGeometry(main);
  assert.ok(box.x >= 0 && box.y >= 0, JSON.stringify(box));
  assert.ok(box.x + box.width <= 1280 && box.y + box.height <= 800, JSON.stringify(box));
  assert.ok(box.width >= 560 && box.height >= 600, JSON.stringify(box));

  run.child.kill('SIGTERM');
  const end = await within(run.exited, 60_000, 'the program to end');
  assert.deepEqual(end, { code: 143, signal: null });
  assert.deepEqual(complaints(run.stderr()), [], run.stderr());
});

test('a failed set-up ends the program with its reason and without complaints', async () => {
  // A copy of the program without its engine beside it: set-up fails at the
  // sidecar's start, after the windows and the tray icon are made.
  const bin = join(desktop.dirs.root, 'bin');
  mkdirSync(bin);
  const lonely = join(bin, 'quillpost');
  copyFileSync(programPath(), lonely);
  chmodSync(lonely, 0o755);
  const run = desktop.spawnProgram([], { program: lonely });
  const end = await within(run.exited, 60_000, 'the program to end');
  assert.deepEqual(end, { code: 101, signal: null });
  assert.match(run.stderr(), /^error while running the set-up step: No such file or directory \(os error 2\)$/m);
  assert.deepEqual(complaints(run.stderr()), [], run.stderr());
});
